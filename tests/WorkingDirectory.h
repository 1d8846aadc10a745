// WorkingDirectory.h: a test's stay in another working directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

/// Changes the working directory to dir for the object's lifetime and back to the one before
/// at its end, however the test leaves the scope (an ASSERT included). Failing to change back
/// fails the test.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) {
        if (char* cwd = getcwd(nullptr, 0)) {
            previous_ = cwd;
            std::free(cwd);
            entered_ = chdir(dir.c_str()) == 0;
        }
    }
    ~WorkingDirectory() {
        if (entered_ && chdir(previous_.c_str()) != 0)
            ADD_FAILURE() << "cannot change back to " << previous_;
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    /// Whether the working directory was found and changed to dir.
    bool entered() const { return entered_; }

private:
    std::string previous_;
    bool entered_ = false;
};
