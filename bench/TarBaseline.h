// bench/TarBaseline.h: the plainest way to unpack a set of files, the baseline the install
// engine is measured against: one `tar -x` of a ustar archive of the same files, locally or
// through the system's rsh client to a test host.
//
// The commands are whole shell command lines; every path in them is quoted.
#pragma once

#include "bench/ShellCommand.h"

#include <string>

/// Unpacks archive into the existing directory dir on this machine.
inline std::string localTarCommand(const std::string& dir, const std::string& archive) {
    return "cd " + q(dir) + " && tar -xf " + q(archive);
}

/// Unpacks archive, a file on this machine fed to rsh's input, into the existing directory
/// dir on host, logged in as root.
inline std::string rshTarCommand(const std::string& host, const std::string& dir,
                                 const std::string& archive) {
    return "rsh -l root " + q(host) + " " + q("cd " + q(dir) + " && tar -x") + " < " + q(archive);
}
