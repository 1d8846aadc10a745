// tests/install/HostTestFixture.h: a fixture for tests that run commands on hosts: the debug
// log captured, the status channel recorded, a small configuration of the entries that host
// commands use, no passwords and an empty failure list.
#ifndef TESTS_INSTALL_HOSTTESTFIXTURE_H
#define TESTS_INSTALL_HOSTTESTFIXTURE_H

#include "foundation/Message.h"
#include "install/Args.h"
#include "install/Configuration.h"
#include "install/HostFailure.h"
#include "install/Status.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The entries host commands use, as the built-in text has them for most hosts, and an identity
// table that knows this machine.
inline const char* hostTestConfig() {
    return "generic defaultPath\n"
           "PATH=\"/bin:/usr/bin:/usr/ucb:$PATH\"; umask 022\n"
           "%%\n"
           "generic Cat\n"
           "/bin/cat\n"
           "%%\n"
           "generic mkdirCommand\n"
           "/bin/mkdir -p $MDIR\n"
           "%%\n"
           "generic uname\n"
           "cat /etc/.relid || uname -a || /usr/bin/hostinfo || echo FAILED\n"
           "%%\n"
           "generic identity\n"
           "solaris2=^SunOS [-A-Za-z0-9_+.]+ 5[.]\n"
           "linux=^Linux\n"
           "%%\n";
}

// Ends the test process if a wait that should be bounded is not: a hang becomes a failure.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        current() = this;
        previous_ = set_status_callback(&HostTest::record);
        argInfo.config = Configuration(hostTestConfig());
        argInfo.rootPassword = "";
        argInfo.installPassword = "";
        hostFailures.failures = Array<HostFailure>();
    }
    void TearDown() override {
        set_status_callback(previous_);
        hostFailures.failures = Array<HostFailure>();
        current() = nullptr;
    }

    std::string logText() { return log_.text(); }
    bool logged(const std::string& text) { return logText().find(text) != std::string::npos; }
    int loggedCount(const std::string& text) { return log_.count(text); }
    // The failure list as the plan would print it; empty without failures.
    std::string failuresText() const {
        std::unique_ptr<Message> message(hostFailures.message());
        Str text = message->bound_msg();
        return std::string(text.chars(), text.length());
    }
    bool failed(const std::string& text) const {
        return failuresText().find(text) != std::string::npos;
    }

    std::vector<std::string> shown;

private:
    static HostTest*& current() {
        static HostTest* test = nullptr;
        return test;
    }
    static int record(const char* text) {
        if (current())
            current()->shown.push_back(text);
        return 0;
    }

    LogCapture log_;
    StatusCallback previous_ = nullptr;
};

#endif
