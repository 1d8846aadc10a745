// TestEnvironment.h: what the tests ask of the environment they run in.
#pragma once

#include <cstdlib>
#include <cstring>

/// True under CI (CI=true), where a missing prerequisite fails a test instead of skipping it.
inline bool inCI() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}
