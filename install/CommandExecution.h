// install/CommandExecution.h: running one command on a host: the marker wrapper, the four
// kinds of input, progress on the status channel, and the command's own output cut out from
// between the markers.
//
// A call owns its command from start to end: every path closes the descriptors and waits for
// exactly the local child it started. The exit status is never looked at: callers judge by the
// output and the error text.
#ifndef INSTALL_COMMANDEXECUTION_H
#define INSTALL_COMMANDEXECUTION_H

#include "foundation/Str.h"
#include "install/InstallHost.h"

// While not 0 the command's output is polled (passes of at most about 100 ms, a "." on the
// status channel about once a second) instead of waited for. Set around file-package unpacks.
extern int doNotBlock;

// The run's `defaultPath`, ";echo BEG_OF_STREAM;", the command, "; echo; echo END_OF_STREAM".
Str genericRemoteWrapper(const Str& command);

// Runs the wrapped command on host and sets output to what the command printed between the
// markers (empty when they are missing) and error to its standard error. When the command
// cannot be started, or its input cannot be supplied, output is left as it was and error is
// empty; the reason is in the debug log and, for start failures, in hostFailures. A command
// that takes no input and gives no output for CommandIdleTimeout seconds (CommandTimeouts.h)
// is stopped: the host gets a failure that says so, and error ends with the same text. An
// input file is read only when it is a regular file (else message 104, "not a regular file").
// Each stream is kept in part when it is long (see OutputOnlyShown).
void commandOnHost(const Str& host, const Str& wrapped, AccessMethod access, const char* password,
                   const Str& input, Str& output, Str& error, InstallHost::InputType inputType);

// While one lives, a command whose standard output or error is longer than what is kept of it
// (KeptOutput) hands back the kept text, its beginning and its end with a note in between, as
// the output and error. Without one such a command fails, since its answer is not whole: the
// output is emptied, the error ends with a text that says so, and the host gets a failure with
// that text. For commands whose output is only shown and whose verdict comes at its end (an
// unpack, a script). Scopes nest.
class OutputOnlyShown {
public:
    OutputOnlyShown();
    ~OutputOnlyShown();
    OutputOnlyShown(const OutputOnlyShown&) = delete;
    OutputOnlyShown& operator=(const OutputOnlyShown&) = delete;
};

// Drains a command's output and error descriptors together until both end, appending to output
// and error, then closes both. buffer and size are kept for callers of the old form; the
// reading uses a buffer of its own.
void readCommandOutput(int out, int err, char* buffer, int size, Str& output, Str& error, int kind);

// Installs brokenPipeHandler for SIGPIPE once, so that a write to a command that has gone away
// returns short instead of ending the installer.
void installBrokenPipeHandler();
void brokenPipeHandler(int);

// The text that names a host object as the input of INPUT_REMOTE (a decimal number, never 0),
// and the host such a text names: null for an empty, malformed or unknown text, or for a host
// that has been deleted since.
Str remoteInputHandle(const InstallHost* host);
InstallHost* hostForRemoteInput(const Str& handle);
void forgetRemoteInputHandle(const InstallHost* host);

// The engine's sleep hook, called with 1 about once a second while a command is polled. Empty
// unless the dialog provides one.
void mySleep(int seconds);

// Called between two passes of a polled read (at least every 100 ms or so while a command is
// polled), where the caller's thread may hand over to other cooperative threads. Empty unless
// the dialog provides one.
void pollPassHook();

#endif
