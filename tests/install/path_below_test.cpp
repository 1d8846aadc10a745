// path_below_test.cpp: a path at or below a directory, by the paths' text.
#include "install/PathBelow.h"

#include <gtest/gtest.h>

TEST(PathBelowTest, AtOrBelowByWholeComponents) {
    struct Case {
        const char *path, *dir;
        bool below;
    } cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/b/c", "/a/b/", true},
        {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},    {"/x/b", "/a/b", false},
        {"/anything", "/", true}, {"", "/a", false},        {"/a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.below, isAtOrBelow(Str(c.path), Str(c.dir))) << c.path << " " << c.dir;
}
