// TestEnvironment.h: what the tests ask of the environment they run in.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

/// True under CI (CI=true), where a missing prerequisite fails a test instead of skipping it.
inline bool inCI() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

/// Ends a test whose prerequisite is missing (missing names it; "" when nothing is): the test
/// is skipped, or fails under CI, where every prerequisite must be there.
#define REQUIRE_PREREQUISITE(missing)                                                              \
    do {                                                                                           \
        const std::string missing_ = (missing);                                                    \
        if (!missing_.empty()) {                                                                   \
            if (inCI())                                                                            \
                FAIL() << "missing in CI: " << missing_;                                           \
            GTEST_SKIP() << "missing: " << missing_;                                               \
        }                                                                                          \
    } while (0)
