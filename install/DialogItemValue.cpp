// DialogItemValue.cpp: the value field of a dialog item argument, written and read.
#include "install/DialogItemValue.h"

namespace {

bool needsEscape(char c) {
    return c == ',' || c == ':' || c == '\\';
}

} // namespace

Str itemValueText(const Str& value) {
    Str text;
    const char* s = value.chars();
    // Each ',', ':' or '\' gets a '\' in front: "a:b" becomes "a\:b".
    for (int i = 0; i < value.length(); i++) {
        if (needsEscape(s[i]))
            text += '\\';
        text += s[i];
    }
    return text;
}

const char* itemSeparator(const char* text, char separator) {
    for (const char* c = text; c && *c; ++c) {
        // A '\' takes the next character, so with ',' the text "a\,b,c" yields the second comma. A
        // trailing '\' takes nothing.
        if (*c == '\\' && c[1])
            ++c;
        else if (*c == separator)
            return c;
    }
    return nullptr;
}

char* cutAtItemSeparator(char* text, char separator) {
    char* at = const_cast<char*>(itemSeparator(text, separator));
    if (!at)
        return nullptr;
    *at = '\0';
    return at + 1;
}

void unescapeItemValue(char* text) {
    char* out = text;
    for (const char* in = text; in && *in; ++in) {
        // The '\' goes and the character it takes stays: "a\:b" becomes "a:b", while "x\" stays
        // "x\".
        if (*in == '\\' && in[1])
            ++in;
        *out++ = *in;
    }
    if (out)
        *out = '\0';
}
