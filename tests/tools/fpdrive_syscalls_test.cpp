// fpdrive_syscalls_test.cpp: the system calls the engine makes per unpacked file, counted with
// strace: an openat, the writes and a close, and hardly anything else.
#include "EngineTest.h"

#include "TestEnvironment.h"

#include <cstdio>

namespace {

using namespace enginetest;

// The system calls that unpacking files small files of one directory makes, all processes of
// the run together; -1 when strace did not run.
long callsToUnpack(const std::string& root, int files) {
    std::string dir = root + "/" + std::to_string(files);
    makeDir(dir);
    makeDir(dir + "/target");
    std::vector<RawMember> members{{"d", RawMember::Dir, "", 0755}};
    for (int i = 0; i < files; ++i)
        members.push_back({"d/f" + std::to_string(i), RawMember::File, "small file\n"});
    writeFile(dir + "/pkg", rawPackage(members));
    // LeakSanitizer cannot run under ptrace; the other sanitizers still watch.
    std::string command = "cd '" + dir + "/target' && ASAN_OPTIONS=detect_leaks=0 " +
                          "strace -f -c -o '" + dir + "/counts' '" + kEngine + "' -u '" + dir +
                          "/pkg' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    // The summary's last line: "100.00 <seconds> <usecs/call> <calls> [<errors>] total".
    std::string counts = readFile(dir + "/counts");
    std::size_t last = counts.rfind("\n", counts.size() - 2);
    double percent, seconds;
    long perCall, calls;
    if (std::sscanf(counts.c_str() + last + 1, "%lf %lf %ld %ld", &percent, &seconds, &perCall,
                    &calls) != 4)
        return -1;
    return calls;
}

TEST_F(EngineTest, EachUnpackedFileCostsAtMostFourSystemCalls) {
    if (std::system("strace -V > /dev/null 2>&1") != 0) {
        if (inCI())
            FAIL() << "strace is missing (scripts/install-deps installs it)";
        GTEST_SKIP() << "strace is missing";
    }
    // The difference between two sizes leaves out what every run costs.
    long few = callsToUnpack(tree.path(), 200), many = callsToUnpack(tree.path(), 600);
    ASSERT_GT(few, 0);
    ASSERT_GT(many, few);
    double perFile = static_cast<double>(many - few) / 400;
    EXPECT_LE(perFile, 4.0) << few << " calls for 200 files, " << many << " for 600";
}

} // namespace
