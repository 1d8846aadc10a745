// install/CommandStarterMask.cpp: password masking for logged commands and inputs.
#include "install/CommandStarterMask.h"

std::string maskPassword(const std::string& text, const std::string& password) {
    if (password.empty())
        return text;
    const std::string key = "=" + password + ";";
    std::string masked;
    masked.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, key.size(), key) == 0) {
            masked += "=XxX;";
            i += key.size();
        } else if (text.compare(i, password.size(), password) == 0) {
            masked += "XxX";
            i += password.size();
        } else {
            masked += text[i++];
        }
    }
    return masked;
}
