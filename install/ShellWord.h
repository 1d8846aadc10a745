// ShellWord.h: checks and quoting for outside values that end up in generated shell text.
//
// Locations of install types and host names are put into shell text unquoted, and that text
// runs as root. They may hold only characters that cannot change what the shell does with
// a word. Secrets go in as one single-quoted word instead.
#pragma once

#include "foundation/Str.h"

/// True when every character of value is a letter, a digit or one of "._/+,:@%=-_", except
/// that the last character may be '!', and the value does not begin with '-' (a command would
/// read it as an option). The empty value passes.
bool isShellSafeValue(const Str& value);
bool isShellSafeValue(const char* value);

/// value as one single-quoted shell word: 'text', each ' inside written as '\''.
/// The empty value gives ''.
Str shellQuote(const Str& value);

/// The message that refuses value as what (for example "the location of BIN" or "the host
/// name"). Characters that do not print are shown as \ooo. Ends without a line end.
Str refusedValueMessage(const Str& what, const Str& value);
/// The same for a value that was given as givenAs and became value by substitution; the
/// given form is named too when it differs.
Str refusedValueMessage(const Str& what, const Str& value, const Str& givenAs);

/// True when text holds a line end ('\n' or '\r'): such a name or value could end a line of
/// the shell text it is put into, a here-document's included.
bool holdsLineEnd(const Str& text);

/// The message that refuses name as what because it holds a line end, shown as \ooo.
/// Ends without a line end.
Str refusedLineEndMessage(const Str& what, const Str& name);
