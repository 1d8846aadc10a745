// PhasePrint.h: the printed forms of the install phase and the distribution kind, as
// the debug log shows them.
#pragma once

#include "install/Phase.h"

#include <iosfwd>

/// "Phase(server)", "Phase(client)", "Phase(product)", "Phase(patch)"; "Phase(bogus)" for
/// PHASE_NONE and any other value.
std::ostream& operator<<(std::ostream& os, Phase phase);

/// "machine specific ", "architecture specific ", "machine independent "; "Bogus! " for
/// DIST_INVALID and any other value. Each ends in a blank.
std::ostream& operator<<(std::ostream& os, DistKind kind);
