// disk_writer_test.cpp: the writer's record of what an unpack made when what stood in a
// member's way goes away by itself between two of the writer's looks at it (another process
// removing it). The test binary is linked with --wrap=fstatat: the wrapper below removes the
// entry right after the look that found it, as that other process would.
#include "TempTree.h"
#include "WorkingDirectory.h"

#include "tools/filepack/DiskWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The entry name whose first look removes it afterwards; empty: every look as it is.
static std::string vanishingName;

extern "C" int __real_fstatat(int dirfd, const char* path, struct stat* st, int flags);

extern "C" int __wrap_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    int result = __real_fstatat(dirfd, path, st, flags);
    if (result == 0 && !vanishingName.empty() && vanishingName == path) {
        vanishingName.clear();
        unlinkat(dirfd, path, S_ISDIR(st->st_mode) ? AT_REMOVEDIR : 0);
    }
    return result;
}

namespace {

using filepack::DiskWriter;
using filepack::Member;
using filepack::MemberName;
using filepack::UndoReport;

bool isDirectory(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(DiskWriterTest, ADirectoryMadeWhereAFileWasIsTakenBackOnlyWhenTheFileWentByItself) {
    struct Case {
        const char* name;
        bool fileVanishes; // between the writer's first look and its clearing of the way
        std::size_t directoriesRemoved;
        std::size_t replacedListed;
        bool directoryLeft;
    } cases[] = {
        // Nothing of the user's was replaced: the directory is the unpack's own and goes.
        {"the file went by itself", true, 1, 0, false},
        // The writer replaced the user's file: the directory stays and is named.
        {"the writer removed the file", false, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        ASSERT_FALSE(tree.path().empty());
        writeFile(tree / "d", "a file in the way\n");
        WorkingDirectory inTarget(tree.path());
        ASSERT_TRUE(inTarget.entered());

        DiskWriter writer;
        Member member;
        member.name = MemberName::parse("d", "d");
        member.shown = "d";
        member.kind = Member::Directory;
        member.mode = 0755;
        vanishingName = c.fileVanishes ? "d" : "";
        writer.begin(member);
        vanishingName.clear();
        ASSERT_TRUE(isDirectory(tree / "d"));

        UndoReport undo = writer.removeWhatWasMade();
        EXPECT_EQ(undo.directoriesRemoved, c.directoriesRemoved);
        EXPECT_EQ(undo.replaced.size(), c.replacedListed);
        EXPECT_TRUE(undo.notRemoved.empty());
        EXPECT_EQ(isDirectory(tree / "d"), c.directoryLeft);
    }
}

} // namespace
