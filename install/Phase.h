// Phase.h: the install phases and the distribution kinds of file packages.
#pragma once

/// The installer family's phases. PHASE_NONE as an argument means the run's own phase.
enum Phase {
    PHASE_NONE = 0,
    PHASE_SERVER = 1,
    PHASE_CLIENT = 2,
    PHASE_PRODUCT = 3,
    PHASE_PATCH = 4
};

/// How a file package is tied to a machine: DIST_INVALID marks the empty record.
enum DistKind { DIST_INVALID = 0, DIST_UNIQUE = 1, DIST_ARCH = 2, DIST_GENERIC = 4 };
