// ServerCheck.h: the parts of the check step (zev_install_check, ServerInstall.h): the step's
// argument parser, the server host, the installation lock and the parser's usage text.
//
// Everything here works on the run-wide objects: argInfo (install/Args.h), hostGroups
// (install/HostGroup.h), hostFailures and the debug log (install/DebugLog.h).
#pragma once

// The usage text of the command-line twin's parser, line by line, each ended by a newline,
// then one empty line.
extern const char* svrinst_cli_usage;

// Writes the usage text and a newline on standard error and exits with status 2.
[[noreturn]] void serverCliUsage();

// Processes the check step's vector into argInfo: phase, program name, the privilege test,
// options (-a -c -d -i -I -P -p -y -z -Z) up to the first argument that is not one, the media
// and index checks, then the name=value pairs (ProcessRest), the -d defaults and the -p prefix.
// Ends the program (status 2; -1 for a refused user) on the errors of the step's parser.
// Returns 1.
int zevGetArgs(int argc, char** argv);

// Identifies the server host (argInfo.host) and adds its host object to hostGroups, or files
// message 95 against its name.
void zevBuildHost();

// True when the last check step refused values (outside values, or the index's values for
// the identified server host), so that the server host was left without a host object.
bool serverValuesRefused();

// The installation lock; nothing to lock in this program.
void getInstallLock();
