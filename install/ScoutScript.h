// install/ScoutScript.h: the one shell script that scouts every selected install type of a host.
//
// The script starts with kOwnEnvironment (OwnEnvironment.h) and the host's defaultPath, sets
// the probe prefix (PFN) and the host name (HN), echoes one input line per selected type
// ("echo TYPE DIRECTORY ARCHPART INSTALLEDFILE;") into the host's probeForInstall script, which
// answers each line with one status line (see the reply words in Scouting.cpp).
#pragma once

#include "foundation/Str.h"

class InstallHost;

/// Builds the scout script for host and records the ids of the types it asks about, in
/// order, in host.scoutSelected (cleared first). Types whose locations contain at-signs get
/// their substituted location stored (InstallType::setPath), selected or not. Returns "" when
/// no type was selected.
///
/// A type is left out, with a failure filed for the host, when its location is relative
/// (InstallCatalog 96), or when a word of its input line is not a plain word that the shell
/// and the probe's four-word read take as it stands (InstallCatalog 153). A type whose state
/// on the host is already FS_FAILED (its index values were refused for the host, see
/// IndexValueCheck.h) is left out too; its failure is filed already. A substituted location
/// keeps the type's force flag.
Str scoutScript(InstallHost& host);
