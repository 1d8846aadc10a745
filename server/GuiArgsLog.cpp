// GuiArgsLog.cpp: the masked record of the dialog's arguments.
#include "server/GuiArgsLog.h"

#include "install/DebugLog.h"

#include <cstring>
#include <ostream>

namespace {

struct Secret {
    const char* prefix;
    const char* shown;
};

// The installation password arrives as the type IP (the dialog's password field) or as the
// variable IP, the root password as the variable RP.
const Secret kSecrets[] = {
    {"IP=", "<install key>"},
    {"@IP@=", "<install key>"},
    {"@RP@=", "<root password>"},
};

} // namespace

Str guiArgumentLogLine(const char* argument) {
    const char* text = argument ? argument : "";
    for (const Secret& secret : kSecrets) {
        if (std::strncmp(text, secret.prefix, std::strlen(secret.prefix)) == 0)
            return Str("\t") + secret.prefix + secret.shown + "\n";
    }
    return Str("\t") + text + "\n";
}

void logGuiArguments(int argc, char** argv) {
    dbFile << "Args from zev gui:\n";
    for (int i = 0; i < argc; ++i)
        dbFile << guiArgumentLogLine(argv[i]);
    dbFile.flush();
}
