// IndexValueCheck.h: the check of the install index's values that reach the shell text built
// for a target host.
//
// The index is outside input: its product name is the prefix of the claim, marker and removal
// paths, and the name, architecture part and present-if-installed file of an install type go
// unquoted into the scout script, the push and the registration, which run as root. The
// install-type locations are checked with the outside values (OutsideValues.h); the `env`
// field of an `id` line is shell text by design and is not checked.
#pragma once

#include "install/InstallType.h"

class InstallHost;

/// Checks, for `host` and in the form that reaches its shell (references substituted for the
/// host, the installation password counted as empty), the values of the run's install index
/// (the phase's: platformIndex in the server and client phases, productIndex, patchIndex)
/// against the allow-list of isShellSafeValue (ShellWord.h). The check step calls it for each
/// host once the host's type is known and before anything else runs on the host.
///
/// - For every install type of the table: its name and its architecture part (the `add`
///   template); and the present-if-installed file of the one file pack that applies to the
///   host (findFilePackSpecific with the host's type and name: the pack its scout and push
///   use; the lines of other architectures are not looked at). A refused value files a
///   failure under host.name (InstallCatalog 118 with a text that names the value, the type
///   and the index line that gave it), or a warning when the type is a location the run does
///   not install (turned off: no location, or FALSE), which leaves nothing out that was asked
///   for; either way the plan lists it. It sets the host's state for the type to FS_FAILED,
///   which keeps the type out of the host's scout and so out of the plan, and notes the type
///   in host.refusedTypes, which keeps it out of the registered catalog; the other types
///   go on.
/// - The product name of the index. Refused, it files a failure under host.name naming the
///   value, and the result is false: the check fails, and nothing may run on the host.
///
/// Returns true when the product name passed (whether or not types were refused). Writes
/// nothing but the failures and their debug-log lines; runs nothing on the host.
bool checkIndexValues(InstallHost& host);

/// Whether the last checkIndexValues of host refused values of type: the one decision that
/// both the plan and the registration follow.
bool refusedByIndexCheck(const InstallHost& host, InstallType type);
