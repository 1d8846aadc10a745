// install/PathBelow.cpp: a path at or below a directory.
#include "install/PathBelow.h"

bool isAtOrBelow(const Str& path, const Str& dir) {
    if (path.empty() || dir.empty() || path.length() < dir.length() || !path.contains(dir, 0))
        return false;
    return path.length() == dir.length() || dir.lastchar() == '/' ||
           path.chars()[dir.length()] == '/';
}
