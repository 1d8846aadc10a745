// bench/TarBaseline.h: the plainest way to unpack a set of files, the baseline the install
// engine is measured against: one `tar -x` of a ustar archive of the same files, locally or
// through the system's rsh client to a test host.
//
// Run as root, a plain `tar -x` restores the owner, the mode and the time of every file from
// the archive (about 9 system calls per file against the engine's 3), work the engine does not
// do. `tar -x --no-same-owner --no-same-permissions -m` does the engine's work: the baseline
// the goals are held against. Both are reported.
//
// The commands are whole shell command lines; every path in them is quoted.
#pragma once

#include "bench/ShellCommand.h"

#include <functional>
#include <string>

/// What a baseline tar does besides writing the files.
enum class TarWork {
    EnginesWork, // files owned by the one who unpacks, the mode a new file gets, no times set
    Restoring,   // the owner, mode and time of every file restored, as root's tar does
};

/// The extraction options of the work.
inline std::string tarExtract(TarWork work) {
    return work == TarWork::Restoring ? "tar -x"
                                      : "tar -x --no-same-owner --no-same-permissions -m";
}

/// Unpacks archive into the existing directory dir on this machine.
inline std::string localTarCommand(const std::string& dir, const std::string& archive,
                                   TarWork work) {
    return "cd " + q(dir) + " && " + tarExtract(work) + " -f " + q(archive);
}

/// Unpacks archive, a file on this machine fed to rsh's input, into the existing directory
/// dir on host, logged in as root.
inline std::string rshTarCommand(const std::string& host, const std::string& dir,
                                 const std::string& archive, TarWork work) {
    return "rsh -l root " + q(host) + " " + q("cd " + q(dir) + " && " + tarExtract(work)) + " < " +
           q(archive);
}

/// A baseline as the benchmarks run it: the command that unpacks into a given directory.
using Baseline = std::function<std::string(const std::string& dir)>;

/// tar of archive (a file on this machine) on this machine.
inline Baseline localTar(const std::string& archive, TarWork work) {
    return [archive, work](const std::string& dir) { return localTarCommand(dir, archive, work); };
}

/// tar of archive (a file on this machine) on host, through rsh.
inline Baseline rshTar(const std::string& host, const std::string& archive, TarWork work) {
    return [host, archive, work](const std::string& dir) {
        return rshTarCommand(host, dir, archive, work);
    };
}
