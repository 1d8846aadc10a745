// GuiArgsLog.cpp: the masked record of the dialog's arguments.
#include "server/GuiArgsLog.h"

#include "install/DebugLog.h"
#include "install/PasswordArguments.h"

#include <ostream>

Str guiArgumentLogLine(const char* argument) {
    return Str("\t") + loggedArgument(argument) + "\n";
}

// Each argv entry, argv[0] included, gets its own line; the stream is flushed once after the last
// one.
void logGuiArguments(int argc, char** argv) {
    dbFile << "Args from zev gui:\n";
    for (int i = 0; i < argc; ++i)
        dbFile << guiArgumentLogLine(argv[i]);
    dbFile.flush();
}
