// ShellWord.cpp: checks and quoting for outside values in generated shell text.
#include "install/ShellWord.h"

#include <cstdio>
#include <cstring>

namespace {

bool isSafeChar(unsigned char c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    return letter || digit || (c != '\0' && std::strchr("._/+,:@%=-_", c) != nullptr);
}

bool isSafe(const char* s, int n) {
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
    return value == nullptr || isSafe(value, static_cast<int>(std::strlen(value)));
}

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

Str refusedValueMessage(const Str& what, const Str& value) {
    Str shown;
    const char* s = value.chars();
    for (int i = 0; i < value.length(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            shown += octal;
        }
    }
    return Str("Error: refusing `") + shown + "' as " + what +
           ": only letters, digits and the characters ._/+,:@%=-_ (and a final !) are allowed.";
}
