// DecodedPassword.cpp: passwords given on the command line or in the dialog, through the
// build's decoding hook.
#include "install/ServerBuildAnswers.h"

#include <cstdlib>

Str decodedPassword(const Str& text) {
    if (text.empty())
        return Str();
    char* plain = kbs_decrypt(text.chars());
    Str result(plain);
    std::free(plain);
    return result;
}
