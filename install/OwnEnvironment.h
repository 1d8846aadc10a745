// OwnEnvironment.h: the start of every generated shell that reads what a program prints.
#pragma once

/// Shell text that leaves the shell running it with an environment of the installer's own:
/// PATH (the system's /bin and /usr/bin) and LC_ALL=C, and nothing else exported, so that no
/// variable of the caller's environment, nor of what a target's login files export, changes
/// what ls, getfacl, getent, id or df print, or which program answers. Functions of the names
/// the generated shells call (which bash imports from the environment) are removed, the
/// options that a shell may take from its environment (allexport, errexit, nounset) are off,
/// IFS is blank, tab and newline, and bash stays in its POSIX mode. It starts no program.
///
/// It reads the exported names from `export -p`, where a value that holds a newline can make a
/// line look like another name's: it runs before the script sets anything of its own, and then
/// such a line can only unset what is set again here. It ends with a line end.
extern const char kOwnEnvironment[];
