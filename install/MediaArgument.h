// install/MediaArgument.h: the media argument of -c ("host:path" or a plain path) checked and
// made absolute before the media is reset to it.
//
// Pushes use the media path after changing into their target directories, and on another
// host nothing says what a relative path would be relative to. So a relative path whose host is
// this machine (a plain path, or one qualified with a local name) is made absolute against the
// working directory, and a relative path on another host is refused. The host part is read as
// Cdrom::reset reads it: shorter than two characters ("C:x", ":x"), the whole text is the path
// of a local media and is left as it is.
#pragma once

#include "foundation/Str.h"

/// path, relative to the working directory, as an absolute path; path itself when the working
/// directory cannot be had.
Str absolutePath(const Str& path);

/// The media argument to reset the media with: text itself, or with its relative path made
/// absolute when the host is this machine. Returns "" and sets refusal (one line, no line end)
/// when the path is relative on another host; refusal is left alone otherwise.
Str absoluteMediaArgument(const char* text, Str& refusal);

/// absoluteMediaArgument for -c on a command line: sets media and returns false, or, when the
/// path is refused, writes the refusal to the debug log and standard error and returns true.
bool mediaArgumentRefused(const char* text, Str& media);

/// Starts a new command line: mediaArgumentWasRefused is false until mediaArgumentRefused
/// refuses a media argument again.
void forgetMediaRefusals();
/// Whether mediaArgumentRefused refused a media argument since forgetMediaRefusals.
bool mediaArgumentWasRefused();
