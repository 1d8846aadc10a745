// DecodedPassword.cpp: passwords given on the command line or in the dialog, through the
// build's decoding hook.
#include "install/ServerBuildAnswers.h"

#include <cstdlib>
#include <cstring>

void setDecodedPassword(Str& password, const Str& text) {
    password.wipe();
    if (text.empty())
        return;
    char* plain = kbs_decrypt(text.chars());
    if (plain) {
        password = plain;
        explicit_bzero(plain, std::strlen(plain));
    }
    std::free(plain);
}
