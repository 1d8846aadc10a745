// PhasePrint.cpp: printed forms of Phase and DistKind.
#include "install/PhasePrint.h"

#include <ostream>

// "Phase(" goes out before the switch and every branch returns with the closing parenthesis, so no
// value, not even one cast from outside the enum, leaves the form unclosed.
std::ostream& operator<<(std::ostream& os, Phase phase) {
    os << "Phase(";
    switch (phase) {
    case PHASE_SERVER:
        return os << "server)";
    case PHASE_CLIENT:
        return os << "client)";
    case PHASE_PRODUCT:
        return os << "product)";
    case PHASE_PATCH:
        return os << "patch)";
    default:
        return os << "bogus)";
    }
}

// Nothing is written ahead of the switch: the whole text, blank included, comes from the branch
// taken.
std::ostream& operator<<(std::ostream& os, DistKind kind) {
    switch (kind) {
    case DIST_UNIQUE:
        return os << "machine specific ";
    case DIST_ARCH:
        return os << "architecture specific ";
    case DIST_GENERIC:
        return os << "machine independent ";
    default:
        return os << "Bogus! ";
    }
}
