// ServerStartup.h: the start-up of the server installer, from the privilege check to the
// snapshot of the argument state, in the order main runs it.
//
// Every step works on the run-wide objects: argInfo (install/Args.h), savedArgInfo
// (server/SavedArgs.h) and the debug log (install/DebugLog.h).
#pragma once

// The usage text, line by line, each ended by a newline.
extern const char* svrinst_gui_usage;

// Writes the usage text and a newline on standard error and exits with status 2.
[[noreturn]] void serverGuiUsage();

// Refuses a user other than root: the error line on standard error, then exit status -1
// (255) unless the environment variable IgnoreRoot holds a non-empty text.
void refuseUnlessRoot();

// Opens the debug log "/tmp/kestal.sinstall" and attaches it: without following a
// symbolic link, only when the path is a regular file of ours with no other link, created
// with mode 0664 and truncated at every start. Otherwise the run goes on without a log
// and says so on standard error.
void openDebugLog();

// The same for any path, for tests. Returns whether the log is attached.
bool openDebugLogAt(const char* path);

// Initialises the runtime and the threads' default stack size.
void initialiseRuntime();

// Steps from the built-in configuration to the snapshot: marks the run as a server
// install, loads the built-in configuration, processes the command line (options,
// variables, the media and its index), insists on a valid platform index (message and
// usage text, exit status 2) and saves the argument state. Returns the dialog's item
// argument vector (null-terminated) and its length in *count. Raises the entry-not-found
// exception for an index named with -i that is not valid.
char** prepareServerInstall(int argc, char** argv, int* count);
