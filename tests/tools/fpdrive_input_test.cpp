// fpdrive_input_test.cpp: what the engine reads, and for how long: a package image only as a
// regular file (it never waits for one to open), and standard input only up to the package's
// end and a little padding (it never waits for the input to end).
#include "EngineTest.h"

#include <sys/stat.h>

namespace {

using namespace enginetest;

// Long enough for a loaded machine, short enough that a hang fails the test instead of the run.
const int kPatienceSeconds = 60;

TEST_F(EngineTest, AnImageThatIsNoRegularFileIsRefusedWithoutWaitingForIt) {
    std::string fifo = tree / "FILE2.PKT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"a FIFO nobody writes to", fifo},
        {"a device without end", "/dev/zero"},
        {"a directory", tree.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        run.cwd = target;
        run.killAfterSeconds = kPatienceSeconds;
        ProgramResult r = runProgram({kEngine, "-u", c.path}, run);
        ASSERT_FALSE(r.killedAfterWaiting) << "the engine waited on " << c.path;
        EXPECT_TRUE(r.exitedWith(1)) << r.status << r.err;
        EXPECT_TRUE(isFatal(r)) << r.err;
        EXPECT_NE(
            r.err.find("fpdrive: " + c.path + ": cannot read the package: not a regular file\n"),
            std::string::npos)
            << r.err;
        EXPECT_EQ(entries(target), std::set<std::string>{});
    }
}

TEST_F(EngineTest, StandardInputIsReadOnlyUpToThePackagesEndAndALittlePadding) {
    std::string package = rawPackage({{"file", RawMember::File, "contents\n"}});
    struct Case {
        const char* what;
        std::string input;
        bool endless;
        int exit;
        const char* said; // in the log
    };
    const Case cases[] = {
        {"zeros without end", package, true, 0, ""},
        {"a megabyte of zeros, then other bytes without end",
         package + std::string(1024 * 1024, '\0') + "junk", true, 0, ""},
        {"other bytes within the padding", package + std::string(4096, '\0') + "junk", true, 1,
         "the package is corrupt (data after its end)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + target + "' && mkdir '" + target + "'").c_str());
        ProgramRun run;
        run.endlessZeros = c.endless;
        run.killAfterSeconds = kPatienceSeconds;
        ProgramResult r = unpack(c.input, Feed::StdinWhole, {"-u"}, run);
        ASSERT_FALSE(r.killedAfterWaiting) << "the engine read on past the package";
        EXPECT_TRUE(r.exitedWith(c.exit)) << r.status << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (c.exit == 0) {
            EXPECT_EQ(readFile(target + "/file"), "contents\n");
        }
    }
}

} // namespace
