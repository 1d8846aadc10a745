// PasswordArguments.h: the arguments that carry a password, kept out of logs and out of the
// process's command line.
//
// The root password arrives as "@RP@=value", the installation password as "@IP@=value" or
// as the install type "IP=value" (the dialog's password field, a seed file line). Nothing
// here owns the texts it is given.
#pragma once

#include "foundation/Str.h"

/// Whether argument assigns a password: it begins with "@RP@=", "@IP@=" or "IP=" (case
/// matters: "ip=" sets another install type). A null argument carries none.
bool carriesPassword(const char* argument);

/// argument as it may be logged: a password assignment keeps its name and "=" and shows
/// "<root password>" or "<install key>" for its value; any other argument is unchanged. A null
/// argument gives the empty text.
Str loggedArgument(const char* argument);

/// Overwrites in place, with 'x', the value of every password assignment among argv[first]
/// .. argv[argc - 1], once it has been read, so that it no longer shows in the process's
/// command line (/proc/<pid>/cmdline, readable by every user). The names and the lengths stay.
void overwritePasswordArguments(int argc, char** argv, int first);
