// install/CommandStarterMask.cpp: password masking for logged commands and inputs.
#include "install/CommandStarterMask.h"

namespace {

// The password as the substitution puts it into a command: one single-quoted shell word,
// each ' inside written as '\''.
std::string quotedWord(const std::string& password) {
    std::string quoted = "'";
    for (char c : password) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

std::string maskPassword(const std::string& text, const std::string& password) {
    if (password.empty())
        return text;
    // Longest forms first, so that a quoted password is masked whole, quotes included.
    const std::string quoted = quotedWord(password);
    const struct {
        std::string found;
        const char* mask;
    } forms[] = {
        {"=" + quoted + ";", "=XxX;"},
        {"=" + password + ";", "=XxX;"},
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
    return masked;
}
