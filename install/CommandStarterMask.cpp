// install/CommandStarterMask.cpp: password masking for logged commands and inputs.
#include "install/CommandStarterMask.h"

#include <cstring>

namespace {

// The password as the substitution puts it into a command: one single-quoted shell word,
// each ' inside written as '\''. Sized once, so no buffer holding part of it is given back.
std::string quotedWord(const std::string& password) {
    std::string quoted;
    quoted.reserve(2 + 4 * password.size());
    quoted += '\'';
    for (char c : password) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// before + middle + after, in a buffer sized once.
std::string joined(const char* before, const std::string& middle, const char* after) {
    std::string out;
    out.reserve(std::strlen(before) + middle.size() + std::strlen(after));
    out.append(before).append(middle).append(after);
    return out;
}

} // namespace

void wipeText(std::string& text) {
    explicit_bzero(&text[0], text.capacity());
    text.clear();
}

std::string maskPassword(const std::string& text, const std::string& password) {
    if (password.empty())
        return text;
    // Longest forms first, so that a quoted password is masked whole, quotes included.
    std::string quoted = quotedWord(password);
    struct {
        std::string found;
        const char* mask;
    } forms[] = {
        {joined("=", quoted, ";"), "=XxX;"},
        {joined("=", password, ";"), "=XxX;"},
        {quoted, "XxX"},
        {password, "XxX"},
    };
    std::string masked;
    masked.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& form : forms) {
            if (text.compare(i, form.found.size(), form.found) == 0) {
                masked += form.mask;
                i += form.found.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            masked += text[i++];
    }
    wipeText(quoted);
    for (auto& form : forms)
        wipeText(form.found);
    return masked;
}
