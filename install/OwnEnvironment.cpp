// OwnEnvironment.cpp: the start of every generated shell that reads what a program prints.
//
// Each exported name is unset through `command`, so that a read-only one (bash's SHELLOPTS)
// does not end the shell. POSIXLY_CORRECT is set again unexported, which keeps bash in the
// POSIX mode that unsetting it would leave. The shell text has no comments: it may run inside
// a command substitution.
#include "install/OwnEnvironment.h"

extern const char kOwnEnvironment[] =
    "unset -f [ awk bdf cat cd command df echo export getent getfacl grep id kill ls mkdir mv "
    "printf pwd read rm set tail test tr umask unset\n"
    "set -f +aeu\n"
    "IFS='\n'\n"
    "for V in `export -p`\n"
    "do\n"
    "case \"$V\" in \"export \"*) V=\"${V#export }\";; \"declare -\"*\" \"*) V=\"${V#declare -* "
    "}\";; *) continue;; esac\n"
    "V=\"${V%%=*}\"\n"
    "case \"$V\" in \"\"|[0-9]*|*[!A-Za-z0-9_]*) ;; *) command unset \"$V\" 2>/dev/null;; esac\n"
    "done\n"
    "IFS=' \t\n'\n"
    "POSIXLY_CORRECT=y\n"
    "export PATH=/bin:/usr/bin LC_ALL=C\n"
    "unset V\n"
    "set +f\n";
