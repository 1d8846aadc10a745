// fpdrive_test.cpp: the file-package engine run as the installer runs it: in the target
// directory, with the package as an image path or on standard input.
#include "EngineTest.h"
#include "StartedSignals.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace enginetest;

// Builds a source tree with an executable script, an empty file, a file of over 600 KiB and a
// relative symbolic link, packs it once, then unpacks the same bytes from an image, from standard
// input in one go and from standard input in pieces, checking the listing, the contents, the modes
// and the link each time.
TEST_F(EngineTest, UnpacksAWholeTreeFromAnImageAndFromStandardInputInAnyPieces) {
    makeDir(source);
    makeDir(source + "/bin");
    makeDir(source + "/lib");
    makeDir(source + "/lib/deep");
    writeFile(source + "/bin/tool", "#!/bin/sh\necho tool\n", 0755);
    writeFile(source + "/lib/deep/empty", "");
    std::string big;
    // Each line carries its index, so a piece written twice or out of order makes the whole-file
    // comparison fail; the loop stops at the first size of at least 600 KiB.
    for (int i = 0; big.size() < 600 * 1024; ++i)
        big += "line " + std::to_string(i) + " of a file larger than any buffer\n";
    writeFile(source + "/lib/big.dat", big, 0600);
    symlink("../bin/tool", (source + "/lib/tool-link").c_str());
    std::string package = pack();

    for (Feed feed : {Feed::Image, Feed::StdinWhole, Feed::StdinPieces}) {
        SCOPED_TRACE(feedName(feed));
        // The target is emptied before each feed, so one feed's files cannot satisfy the next
        // feed's checks.
        std::system(("rm -rf '" + target + "' && mkdir '" + target + "'").c_str());
        ProgramResult r = unpack(package, feed);
        EXPECT_TRUE(r.exitedWith(0)) << r.err;
        EXPECT_EQ(r.err, "messages:\n"); // nothing for the installer to show
        // Seven members: three directories, two files and the link shown in sorted order, plus the
        // empty file; the byte count is big.size() + 20, the 20 being the length of bin/tool's
        // contents, so the empty file and the link add nothing.
        EXPECT_EQ(r.out, "bin/\nbin/tool\nlib/\nlib/big.dat\nlib/deep/\nlib/deep/empty\n"
                         "lib/tool-link\nunpacked 7 members, " +
                             std::to_string(big.size() + 20) + " bytes\n");
        EXPECT_EQ(readFile(target + "/bin/tool"), "#!/bin/sh\necho tool\n");
        EXPECT_EQ(modeOf(target + "/bin/tool"), 0755);
        EXPECT_EQ(readFile(target + "/lib/big.dat"), big);
        // The source copy was written 0600, yet the unpacked one is expected at 0644, while
        // bin/tool keeps its 0755.
        EXPECT_EQ(modeOf(target + "/lib/big.dat"), 0644);
        EXPECT_EQ(readFile(target + "/lib/deep/empty"), "");
        // The buffer starts zeroed and readlink is given one byte less than its size, so the
        // result stays NUL-terminated for EXPECT_STREQ.
        char link[64] = {};
        EXPECT_GT(readlink((target + "/lib/tool-link").c_str(), link, sizeof link - 1), 0);
        EXPECT_STREQ(link, "../bin/tool");
    }
}

TEST_F(EngineTest, UnpackingAgainReplacesFilesAndLinksInPlace) {
    makeDir(source);
    writeFile(source + "/conf", "new\n");
    std::string package = pack();
    // A symbolic link where the package has a file is replaced, not written through.
    symlink((outside + "/victim").c_str(), (target + "/conf").c_str());
    ProgramResult r = unpack(package, Feed::StdinWhole);
    EXPECT_TRUE(r.exitedWith(0)) << r.err;
    EXPECT_EQ(readFile(target + "/conf"), "new\n");
    EXPECT_EQ(readFile(outside + "/victim"), "untouched\n");
    // A second unpack, this time from an image, meets a regular file at conf rather than a link
    // and must overwrite it.
    EXPECT_TRUE(unpack(package, Feed::Image).exitedWith(0));
    EXPECT_EQ(readFile(target + "/conf"), "new\n");
}

struct FatalCase {
    const char* what;
    std::string package;
    // Matched as a substring, so it can be a fragment of the full message.
    const char* reason; // in the last message of the log
};

std::vector<FatalCase> fatalCases(const std::string& outside) {
    // Every bad package also carries a script; a fatal package never runs its scripts.
    RawMember script{".fpdrive/post-unpack/touch", RawMember::File, "touch script-ran\n"};
    RawMember dir{"dir", RawMember::Dir, "", 0755};
    RawMember file{"dir/file", RawMember::File, std::string(3000, 'x')};
    // Script, directory and a 3000-byte file, all in 512-byte blocks: script header at 0, its data
    // at 512, dir header at 1024, dir/file header at 1536, its data from 2048.
    std::string good = rawArchive({script, dir, file});
    // Only the header line, newline included; it is computed over the whole good archive, so any
    // shorter body below falls short of the size it announces.
    std::string header = withHeader(good).substr(0, withHeader(good).find('\n') + 1);
    std::string flipped = good;
    // Offset 2148 is 100 bytes into dir/file's data, which starts at 2048, so only the checksum
    // can catch the change.
    flipped[2048 + 100] ^= 1; // inside dir/file's data
    // Puts the script first, so every escape case also checks that a refused package never runs
    // its script.
    auto escape = [&](std::vector<RawMember> members) {
        members.insert(members.begin(), script);
        return rawPackage(members);
    };
    // The cuts: 1536 ends just after dir's header, before dir/file's; 2600 is 552 bytes into
    // dir/file's 3000-byte data.
    return {
        {"empty input", "", "the package is empty"},
        {"cut inside the header line", header.substr(0, 10), "truncated in its header line"},
        {"cut at a member boundary", header + good.substr(0, 1536), "truncated (1536 of"},
        {"cut inside member data", header + good.substr(0, 2600), "truncated (2600 of"},
        {"last byte missing", header + good.substr(0, good.size() - 1), "truncated"},
        {"no header line", good, "not a file package"},
        {"garbled header line", "fpdrive-package 1 12x 00000000\n" + good, "not a file package"},
        {"damaged member data", header + flipped, "checksum mismatch"},
        {"junk after the end", header + good + "junk", "data after its end"},
        {"absolute member", escape({{outside + "/evil", RawMember::File, "evil\n"}}), "absolute"},
        {"dot-dot member", escape({{"../outside/evil", RawMember::File, "evil\n"}}), ".."},
        {"dot-dot inside a member", escape({{"dir/../../outside/evil", RawMember::File, "e"}}),
         ".."},
        {"write through a symbolic link",
         escape({{"link", RawMember::Symlink, outside}, {"link/evil", RawMember::File, "evil\n"}}),
         "symlink"},
        {"hard link to an absolute path",
         escape({{"hard", RawMember::Hardlink, outside + "/victim"}}), "absolute"},
        {"hard link out through dot-dot",
         escape({{"hard", RawMember::Hardlink, "../outside/victim"}}), ".."},
        {"device node", escape({{"null", RawMember::CharDevice, ""}}), "refused"},
        {"fifo", escape({{"fifo", RawMember::Fifo, ""}}), "refused"},
        {"unknown control member", escape({{".fpdrive/other", RawMember::File, "x"}}),
         "unknown control member"},
        {"script given twice", rawPackage({script, script}), "script given twice"},
    };
}

TEST_F(EngineTest, BadPackagesAreFatalAndWriteNothingOutsideTheTarget) {
    for (const FatalCase& c : fatalCases(outside)) {
        // Both an image and standard input in pieces, since a truncation can show up differently
        // when the input arrives in parts.
        for (Feed feed : {Feed::Image, Feed::StdinPieces}) {
            SCOPED_TRACE(std::string(c.what) + ", " + feedName(feed));
            ProgramResult r = unpack(c.package, feed);
            EXPECT_TRUE(r.exitedWith(1)) << r.err;
            EXPECT_TRUE(isFatal(r)) << r.err;
            EXPECT_EQ(r.err.rfind("messages:\n", 0), 0u) << r.err;
            // The reason is the log's last message and is repeated in the failure summary.
            std::string summary = r.err.substr(r.err.find(kFailure));
            EXPECT_NE(summary.find(c.reason), std::string::npos) << r.err;
            // The text before the fatal marker must hold the reason too, so it is in the log
            // itself and not only in the summary.
            EXPECT_NE(r.err.substr(0, r.err.find(kFatal)).find(c.reason), std::string::npos);
            // This file would exist only if the script carried by every bad package had run.
            EXPECT_FALSE(exists(target + "/script-ran"));
            // Whatever the unpack had made before it failed is taken back.
            EXPECT_EQ(entries(target), std::set<std::string>{});
            // Only the victim may be outside, with its contents and mode as they were, so no
            // escape case left its evil file there.
            EXPECT_EQ(entries(outside), std::set<std::string>{"victim"});
            EXPECT_EQ(readFile(outside + "/victim"), "untouched\n");
            EXPECT_EQ(modeOf(outside + "/victim"), 0644);
        }
    }
}

// Usage mistakes exit with 2, failures while reading or unpacking with 1, and both count as fatal.
TEST_F(EngineTest, UsageErrorsAndAMissingImageOrTargetAreFatal) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool removeTarget;
        int exit;
        const char* reason;
    };
    std::string package = rawPackage({{"file", RawMember::File, "x"}});
    // The image holds a valid package, so each usage case fails only because of its arguments.
    writeFile(image, package);
    const Case cases[] = {
        {"no arguments", {}, false, 2, "usage: fpdrive -u [-F] (IMAGE | -)"},
        {"no -u", {image}, false, 2, "usage:"},
        {"no image", {"-u"}, false, 2, "usage:"},
        {"two images", {"-u", image, image}, false, 2, "usage:"},
        {"unknown option", {"-u", "-x", image}, false, 2, "usage:"},
        {"empty image name", {"-u", ""}, false, 2, "usage:"},
        {"missing image", {"-u", tree / "FILE9.PKT"}, false, 1, "No such file or directory"},
        {"image is a directory", {"-u", tree.path()}, false, 1, "cannot read the package"},
        {"target removed", {"-u", image}, true, 1, "cannot unpack file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv{kEngine};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Made again before every case because the "target removed" case has runProgram remove the
        // working directory; when the directory is still there the failing mkdir is ignored.
        makeDir(target);
        ProgramRun run;
        run.cwd = target;
        run.removeCwd = c.removeTarget;
        ProgramResult r = runProgram(argv, run);
        EXPECT_TRUE(r.exitedWith(c.exit)) << r.status << r.err;
        EXPECT_TRUE(isFatal(r)) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// The log with each "temp script:" path replaced by "TEMP/<name>".
std::string withTempPathsShown(const std::string& log) {
    // For example "temp script: /tmp/fpdrive.XXXXXX/10-check" becomes "temp script:
    // TEMP/10-check"; everything up to the fpdrive. directory's closing slash is replaced.
    return std::regex_replace(log, std::regex("temp script: /[^\n]*/fpdrive\\.[^/\n]*/"),
                              "temp script: TEMP/");
}

TEST_F(EngineTest, ScriptsRunInTheTargetAfterTheUnpackAndTheirErrorsFillTheirLogBlocks) {
    makeDir(source);
    writeFile(source + "/data", "payload\n");
    makeDir(tree / "scripts");
    writeFile(tree / "scripts/10-check",
              "cat data > copied\necho 'check: output'\nprintf 'no newline at the end' >&2\n");
    writeFile(tree / "scripts/20-fail", "echo 'failing' >&2\nexit 3\n");
    writeFile(tree / "scripts/30-quiet", "pwd > where\n");
    std::string package =
        pack({tree / "scripts/10-check", tree / "scripts/20-fail", tree / "scripts/30-quiet"});

    // Scripts run even when the package arrives in pieces on standard input; -F is passed too.
    ProgramResult r = unpack(package, Feed::StdinPieces, {"-u", "-F"});
    // A failing script is not fatal: the package is unpacked.
    EXPECT_TRUE(r.exitedWith(0)) << r.err;
    EXPECT_FALSE(isFatal(r));
    // Every temporary path is logged before any script starts, the scripts run in name order, a
    // stderr without a final newline gets one inside its brackets, and a silent script still has
    // an empty block.
    EXPECT_EQ(withTempPathsShown(r.err), "messages:\n"
                                         "temp script: TEMP/10-check\n"
                                         "temp script: TEMP/20-fail\n"
                                         "temp script: TEMP/30-quiet\n"
                                         "starting script: 10-check\n"
                                         "script stderr: [\n"
                                         "no newline at the end\n"
                                         "]\n"
                                         "script complete: 10-check (exit status 0)\n"
                                         "starting script: 20-fail\n"
                                         "script stderr: [\n"
                                         "failing\n"
                                         "]\n"
                                         "script complete: 20-fail (exit status 3)\n"
                                         "starting script: 30-quiet\n"
                                         "script stderr: [\n"
                                         "]\n"
                                         "script complete: 30-quiet (exit status 0)\n");
    // Standard output lists the one member, then "8 bytes" for "payload\n", then the scripts' own
    // standard output.
    EXPECT_EQ(r.out, "data\nunpacked 1 members, 8 bytes\ncheck: output\n");
    EXPECT_EQ(readFile(target + "/copied"), "payload\n");
    // Compared against realpath of the target, so a target reached through a symbolic link still
    // matches what pwd printed.
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(target.c_str(), real));
    EXPECT_EQ(readFile(target + "/where"), std::string(real) + "\n");
    // The scripts' private directory is gone.
    std::smatch temp;
    // Group 1 captures the directory part of the logged path, which must be removed by the time
    // the engine exits.
    ASSERT_TRUE(std::regex_search(r.err, temp, std::regex("temp script: (/[^\n]*)/10-check")));
    EXPECT_FALSE(exists(temp[1]));
}

// The engine ignores SIGXFSZ for itself; what a script starts begins with the signals that the
// engine was started with.
TEST_F(EngineTest, AScriptStartsItsProgramsWithTheSignalsTheEngineWasGiven) {
    makeDir(source);
    writeFile(tree / "report", std::string(startedsignals::kReport) + " > signals-seen\n");
    // The package carries no files, only the script that writes its signal report into the target.
    ProgramResult r = unpack(pack({tree / "report"}), Feed::StdinWhole);
    EXPECT_TRUE(r.exitedWith(0)) << r.err;
    // As the engine was started (runProgram ignores SIGPIPE here before it starts it).
    EXPECT_EQ(startedsignals::ownReport(),
              startedsignals::reportLines(readFile(target + "/signals-seen")));
}

// 5000 lines on each output, over 128 KiB apiece, far more than a Linux pipe buffer holds, so an
// engine that drained one output while the script blocked on the other would hang.
TEST_F(EngineTest, AScriptWritingMuchOnBothOutputsDoesNotStallTheEngine) {
    makeDir(source);
    writeFile(tree / "verbose", "i=0\nwhile [ $i -lt 5000 ]; do\n"
                                "  echo \"out $i .......................................\"\n"
                                "  echo \"err $i .......................................\" >&2\n"
                                "  i=$((i+1))\ndone\n");
    ProgramResult r = unpack(pack({tree / "verbose"}), Feed::StdinWhole);
    EXPECT_TRUE(r.exitedWith(0)) << r.err.substr(0, 2000);
    std::string expectedOut, expectedErr;
    for (int i = 0; i < 5000; ++i) {
        expectedOut += "out " + std::to_string(i) + " .......................................\n";
        expectedErr += "err " + std::to_string(i) + " .......................................\n";
    }
    ASSERT_GT(expectedOut.size(), 128u * 1024);
    // With no members, standard output is the zero summary followed by every line the script
    // printed, in order.
    EXPECT_EQ(r.out, "unpacked 0 members, 0 bytes\n" + expectedOut);
    std::string block =
        "script stderr: [\n" + expectedErr + "]\nscript complete: verbose (exit status 0)\n";
    ASSERT_GE(r.err.size(), block.size());
    // Only the end of the log is compared, because the lines before the block hold the temporary
    // path.
    EXPECT_TRUE(r.err.compare(r.err.size() - block.size(), block.size(), block) == 0);
}

// Waits (at most seconds) until done() holds.
bool within(double seconds, const std::function<bool()>& done) {
    // Polls every 20 ms and tests done() before the time check, so a condition already true
    // returns at once; 30 seconds allows 1500 waits.
    for (int waited = 0; !done(); ++waited) {
        if (waited * 0.02 >= seconds)
            return false;
        usleep(20000);
    }
    return true;
}

// An engine killed with its whole process group while a script runs, as a command that is given
// up on is stopped: its scripts and their private directory do not stay behind.
TEST_F(EngineTest, AnEngineKilledWithItsGroupLeavesNoScriptBehind) {
    makeDir(source);
    makeDir(tree / "scripts");
    // The script records its own path and then sleeps, so it is still running when the group is
    // killed; 20-later is never reached.
    writeFile(tree / "scripts/10-record", "echo \"$0\" > " + target + "/recorded\nsleep 30\n");
    writeFile(tree / "scripts/20-later", "echo later\n");
    writeFile(image, pack({tree / "scripts/10-record", tree / "scripts/20-later"}));
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        unlink((target + "/recorded").c_str());
        pid_t engine = fork();
        if (engine == 0) {
            // Made leader of its own process group, so kill(-engine) below reaches the engine and,
            // through the group, the script it started.
            setpgid(0, 0);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(target.c_str()) == 0)
                execl(kEngine.c_str(), "fpdrive", "-u", image.c_str(), static_cast<char*>(nullptr));
            // Reached only when chdir or exec fails.
            _exit(127);
        }
        ASSERT_GT(engine, 0);
        std::string recorded;
        // A complete line in recorded means the first script has started and its path is known.
        ASSERT_TRUE(within(30, [&] {
            recorded = readFile(target + "/recorded");
            return !recorded.empty() && recorded.back() == '\n';
        }));
        kill(-engine, SIGKILL);
        int status = 0;
        waitpid(engine, &status, 0);
        // The path without its newline and script name is the private directory.
        recorded.pop_back();
        std::string directory = recorded.substr(0, recorded.rfind('/'));
        // The directory's last component must begin with "/fpdrive.", nine characters.
        EXPECT_EQ(0u, directory.compare(directory.rfind('/'), 9, "/fpdrive.")) << recorded;
        // Polled for up to ten seconds, since the directory may be removed only after the engine
        // itself is gone.
        EXPECT_TRUE(within(10, [&] { return !exists(directory); }))
            << "left behind: " << recorded << " and its directory";
    }
}

TEST_F(EngineTest, DashFRaisesTheFileSizeLimitThatWouldOtherwiseFailTheUnpack) {
    makeDir(source);
    writeFile(source + "/large", std::string(256 * 1024, 'L'));
    std::string package = pack();
    ProgramRun limited;
    // A 64 KiB limit against a 256 KiB member, so the write fails unless -F raises it.
    limited.fileSizeLimit = 64 * 1024;

    ProgramResult without = unpack(package, Feed::Image, {"-u"}, limited);
    EXPECT_TRUE(without.exitedWith(1)) << without.status << without.err;
    EXPECT_TRUE(isFatal(without));
    // The message for EFBIG, from the write that went past the limit.
    EXPECT_NE(without.err.find("File too large"), std::string::npos) << without.err;

    ProgramResult with = unpack(package, Feed::Image, {"-u", "-F"}, limited);
    EXPECT_TRUE(with.exitedWith(0)) << with.err;
    EXPECT_EQ(readFile(target + "/large").size(), 256u * 1024);
}

TEST(SampleInstallBundleTest, HoldsAnEngineWhereTheConfigurationLooksForIt) {
    // config/linux.cfg: InstallBundle is @CDROM@/install_bundle, the engine bin/<type>/fpdrive,
    // in the build tree's copy of the sample media.
    std::string bundled =
        std::string(SVRINST_BINARY_DIR) + "/media/sample/install_bundle/bin/linux-x86_64/fpdrive";
    // The sample media must be in the build tree, or there is nothing to run.
    ASSERT_EQ(access(bundled.c_str(), X_OK), 0) << bundled;
    TempTree tree;
    ProgramRun run;
    run.cwd = tree.path();
    ProgramResult r = runProgram(
        {bundled, "-u", std::string(SVRINST_BINARY_DIR) + "/media/sample/FILE1.PKT"}, run);
    EXPECT_TRUE(r.exitedWith(0)) << r.err;
    // One file the sample package is expected to hold shows that the bundled engine really
    // unpacked it.
    EXPECT_TRUE(exists(tree / "bin/kestal-info"));
}

} // namespace
