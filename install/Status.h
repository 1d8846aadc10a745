// Status.h - the status channel: how the engine tells the administrator what it is doing.
//
// Every status text is written to the debug log between brackets on a line of
// its own, then handed unchanged (no line end added) to the current status
// callback.  By default the callback writes the text to the status stream,
// standard error at start; the dialog installs its own callback, which
// appends to the transcript and yields to the other threads.  The channel
// borrows the caller's text for the call only.  No locking: the threads are
// cooperative.
#pragma once

#include <ostream>

class Message;

/// A status callback takes the text and returns a value no caller uses.
using StatusCallback = int (*)(const char* text);

/// Logs "[" text "]" and a line end to the debug log (flushed), then calls
/// the callback with the text; returns the callback's result, or 0 when the
/// callback is null (it is then skipped).  A null text is taken as "".
int status(const char* text);
/// Binds the message and sends its text through status; an empty message
/// writes "Bad null Message!" to the debug log and sends nothing.
void statusMessage(const Message& message);
/// Installs a callback (null is allowed and silences the channel's
/// callback side); returns the previous one so a caller can restore it.
StatusCallback set_status_callback(StatusCallback callback);
/// Sets the default callback's stream (not owned; null silences it);
/// returns the previous one.
std::ostream* set_status_stream(std::ostream* stream);
/// Writes the text to the status stream and flushes it; nothing when the
/// stream is null.  Returns 0.
int default_status_callback(const char* text);
