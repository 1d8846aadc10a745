// ScriptRunner.h: runs one post-unpack script with /bin/sh in the current directory and
// logs it as a block of the error log (ErrorLog.h shows the shape).
//
// The script's standard input is /dev/null, its standard output is the engine's own, and
// its standard error is relayed into its log block as it arrives. Only that one pipe is
// read here, so a script that writes much on both outputs cannot stall the engine. SIGXFSZ,
// which the engine ignores, is at its default in the script.
#pragma once

#include <string>

namespace filepack {

class ErrorLog;

// Runs the script at path, named name in the log. Returns its wait status, or -1 when it
// could not be started (logged inside its block). A failing script is never fatal.
int runScript(const std::string& name, const std::string& path, ErrorLog& log);

} // namespace filepack
