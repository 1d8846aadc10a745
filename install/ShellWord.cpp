// ShellWord.cpp: checks and quoting for outside values in generated shell text.
#include "install/ShellWord.h"

#include <cstdio>
#include <cstring>

namespace {

// Only ASCII letters count. The c != '\0' test is needed because strchr also finds the set's
// terminating nul, so without it a nul byte would pass.
bool isSafeChar(unsigned char c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    return letter || digit || (c != '\0' && std::strchr("._/+,:@%=-_", c) != nullptr);
}

// A leading '-' is refused, and '!' passes only as the last character. For example "/opt/bin!"
// passes, "/opt!/bin" and "-x" fail, and the empty value (n 0) passes.
bool isSafe(const char* s, int n) {
    if (n > 0 && s[0] == '-')
        return false;
    for (int i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '!' && i == n - 1)
            continue;
        if (!isSafeChar(c))
            return false;
    }
    return true;
}

} // namespace

bool isShellSafeValue(const Str& value) {
    return isSafe(value.chars(), value.length());
}

bool isShellSafeValue(const char* value) {
    // A null pointer passes like the empty value.
    return value == nullptr || isSafe(value, static_cast<int>(std::strlen(value)));
}

// Inside single quotes the shell expands nothing. A quote closes the word, adds an escaped quote
// and reopens it, so it's becomes 'it'\''s'.
Str shellQuote(const Str& value) {
    Str quoted("'");
    const char* s = value.chars();
    for (int i = 0; i < value.length(); i++) {
        if (s[i] == '\'')
            quoted += "'\\''";
        else
            quoted += s[i];
    }
    quoted += '\'';
    return quoted;
}

namespace {

// value with every character that does not print written as \ooo.
Str shown(const Str& value) {
    Str text;
    const char* s = value.chars();
    for (int i = 0; i < value.length(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Only printable ASCII 0x20 to 0x7e is kept. A tab becomes \011 and byte 0xff becomes
        // \377, and the eight-byte buffer fits the backslash, three digits and the nul.
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            text += octal;
        }
    }
    return text;
}

} // namespace

Str refusedValueMessage(const Str& what, const Str& value) {
    return refusedValueMessage(what, value, value);
}

Str refusedValueMessage(const Str& what, const Str& value, const Str& givenAs) {
    Str message = Str("Error: refusing `") + shown(value) + "'";
    // The given form is named only when substitution changed the value.
    if (givenAs != value)
        message += Str(" (from `") + shown(givenAs) + "')";
    message += Str(" as ") + what;
    // The leading-dash rule is reported first, even when other characters would fail too.
    if (value.length() > 0 && value.chars()[0] == '-')
        return message + ": it may not begin with '-'.";
    return message +
           ": only letters, digits and the characters ._/+,:@%=-_ (and a final !) are allowed.";
}

bool holdsLineEnd(const Str& text) {
    const char* s = text.chars();
    for (int i = 0; i < text.length(); i++) {
        if (s[i] == '\n' || s[i] == '\r')
            return true;
    }
    return false;
}

Str refusedLineEndMessage(const Str& what, const Str& name) {
    return Str("Error: refusing `") + shown(name) + "' as " + what +
           ": it may not hold a line end.";
}
