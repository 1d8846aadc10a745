// Script.h: one `script` line of an install index: a script of the configuration
// (the entry named like the script) that belongs to an install type.
//
// A plain value held in the index's Array<Script> and copied into queued operations;
// the install type is a position in the shared install-type table.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/InstallType.h"
#include "install/Phase.h"
#include "install/PhasePrint.h"

#include <iosfwd>

class Script {
public:
    // The empty script: kind DIST_INVALID, type -1.
    Script();

    // A `script` entry from the fields of its index line (fields[2..4] install type,
    // script name, architecture; the reader's field array). The empty script when fields[1]
    // is not exactly "script". Only the exact words "generic" and "unique" name those
    // kinds: "generic%server" is taken for a platform name.
    explicit Script(const Str* fields);

    const Str& name() const { return name_; }
    DistKind kind() const { return kind_; }
    InstallType type() const { return type_; }
    const Str& arch() const { return arch_; }
    int IsValid() const { return kind_ != DIST_INVALID; }

    // The entry as the fields of its line behind tag and keyword: "ZEVDB:initDb:generic".
    Str dump() const;

private:
    Str name_;
    DistKind kind_;
    InstallType type_;
    Str arch_;
};

ARRAY_INSTANCE(Script);

// The kind's printed form directly followed by the script's name; no line end.
std::ostream& operator<<(std::ostream& os, const Script& s);
