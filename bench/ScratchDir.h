// bench/ScratchDir.h: a benchmark's own scratch directory, made with mkdtemp and removed with
// everything in it when the object goes.
//
// The object owns the directory: copying is refused, so that only one object removes it.
#pragma once

#include "bench/ShellCommand.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

class ScratchDir {
public:
    /// Makes base/prefix.XXXXXX with mode 0755 (mkdtemp's 0700 opened up, as the benchmarks'
    /// targets are); made() is false when that failed.
    ScratchDir(const std::string& base, const std::string& prefix) {
        std::string templ = base + "/" + prefix + ".XXXXXX";
        if (!mkdtemp(&templ[0]))
            return;
        path_ = templ;
        chmod(path_.c_str(), 0755);
    }
    ~ScratchDir() {
        if (!path_.empty())
            sh("rm -rf " + q(path_));
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool made() const { return !path_.empty(); }
    /// The directory; empty when it could not be made.
    const std::string& path() const { return path_; }

    /// The directory name inside this one, emptied (removed and made again).
    std::string fresh(const std::string& name) const {
        std::string dir = path_ + "/" + name;
        sh("rm -rf " + q(dir) + " && mkdir " + q(dir));
        return dir;
    }

private:
    std::string path_;
};
