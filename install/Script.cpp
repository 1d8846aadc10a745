// Script.cpp: `script` index entries and their dump.
#include "install/Script.h"

#include <ostream>

Script::Script() : kind_(DIST_INVALID), type_(-1) {}

Script::Script(const Str* f) : Script() {
    if (f[1] != "script")
        return;
    name_ = f[3];
    arch_ = f[4];
    // Only the exact words "generic" and "unique" pick those kinds; any other architecture word, a
    // combined one too, makes an architecture-specific script.
    if (arch_ == "generic")
        kind_ = DIST_GENERIC;
    else if (arch_ == "unique")
        kind_ = DIST_UNIQUE;
    else
        kind_ = DIST_ARCH;
    // A line whose keyword is not "script" returns before this and keeps the type -1 of the empty
    // script.
    type_ = InstallType(f[2]);
}

Str Script::dump() const {
    return type_.myName() + ":" + name_ + ":" + arch_;
}

std::ostream& operator<<(std::ostream& os, const Script& s) {
    return os << s.kind() << s.name();
}
