// GuiArgsLog.h: the debug-log record of the arguments the dialog hands to the check step,
// with every password kept out of it.
#pragma once

#include "foundation/Str.h"

// The log line of one argument: a tab, the argument and a newline; an argument that sets a
// password ("IP=", "@IP@=", "@RP@=") is written with a placeholder in place of its value
// (loggedArgument, install/PasswordArguments.h).
// A null argument is written as an empty one.
Str guiArgumentLogLine(const char* argument);

// Writes "Args from zev gui:\n" and the log line of every argument, the title first.
void logGuiArguments(int argc, char** argv);
