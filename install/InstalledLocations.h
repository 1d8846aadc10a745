// InstalledLocations.h: the run-wide table of installed locations that registration sends to
// the new server. Entries are appended in call order and kept for the whole run.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

struct InstalledLocation {
    Str host;
    Str location;
    Str type;
    Str arch;
    Str description;
    Str how;
};

ARRAY_INSTANCE(InstalledLocation);

/// The table (grows as needed).
extern Array<InstalledLocation> installedLocations;

/// Records one installed location.
void RegisterInstalled(const Str& host, const Str& location, const Str& type, const Str& arch,
                       const Str& description, const Str& how);
/// "{ N { "host" "location" "type" "arch" "description" "how" } ... }", "{ 0 }" when empty.
Str locationsList();
