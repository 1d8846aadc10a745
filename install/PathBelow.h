// install/PathBelow.h: whether one path names a directory or something below it, by the text
// of the two paths (no file system is asked).
#pragma once

#include "foundation/Str.h"

// Whether path is dir itself or lies below it ("/a/b" is below "/a" and "/a/", not below
// "/ab"). False when either is empty.
bool isAtOrBelow(const Str& path, const Str& dir);
