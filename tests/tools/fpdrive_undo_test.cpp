// fpdrive_undo_test.cpp: a failed unpack takes back what it made, keeps what was there before,
// and says both in its error log; also when the target's filesystem fills up.
#include "EngineTest.h"

#include "TestEnvironment.h"

#include <regex>

namespace {

using namespace enginetest;

// The lines of the log in front of the fatal markers.
std::vector<std::string> linesBeforeFatal(const std::string& log) {
    std::vector<std::string> lines;
    std::string head = log.substr(0, log.find(kFatal));
    for (std::size_t at = 0; at < head.size();) {
        std::size_t end = head.find('\n', at);
        lines.push_back(head.substr(at, end - at));
        at = end == std::string::npos ? head.size() : end + 1;
    }
    return lines;
}

TEST_F(EngineTest, AFailedUnpackRemovesWhatItMadeAndNamesWhatWasThereBefore) {
    // Seven files that were there before, one directory with a file the package does not name.
    for (int i = 1; i <= 7; ++i)
        writeFile(target + "/old" + std::to_string(i), "before\n");
    makeDir(target + "/kept");
    writeFile(target + "/kept/own", "mine\n");
    std::vector<RawMember> members{{"kept", RawMember::Dir, "", 0755},
                                   {"kept/new", RawMember::File, "new\n"},
                                   {"fresh", RawMember::Dir, "", 0755},
                                   {"fresh/deep/file", RawMember::File, "deep\n"},
                                   {"fresh/link", RawMember::Symlink, "deep/file"},
                                   {"fresh/hard", RawMember::Hardlink, "fresh/deep/file"}};
    for (int i = 1; i <= 7; ++i)
        members.push_back({"old" + std::to_string(i), RawMember::File, "after\n"});
    std::string archive = rawArchive(members);
    std::string package = withHeader(archive);
    // Damage that only the checksum shows: every member is made before the unpack fails.
    std::size_t data = package.find("deep\n");
    ASSERT_NE(data, std::string::npos);
    package[data] = 'D';

    for (Feed feed : {Feed::Image, Feed::StdinPieces}) {
        SCOPED_TRACE(feedName(feed));
        ProgramResult r = unpack(package, feed);
        EXPECT_TRUE(r.exitedWith(1)) << r.err;
        ASSERT_TRUE(isFatal(r)) << r.err;
        std::vector<std::string> expected{
            "messages:",
            "fpdrive: removed what this unpack had made: 4 files, 2 directories",
            "fpdrive: left in place: old1 (it was there before this unpack, which replaced it)",
            "fpdrive: left in place: old2 (it was there before this unpack, which replaced it)",
            "fpdrive: left in place: old3 (it was there before this unpack, which replaced it)",
            "fpdrive: left in place: old4 (it was there before this unpack, which replaced it)",
            "fpdrive: left in place: old5 (it was there before this unpack, which replaced it)",
            "fpdrive: left in place: 2 more",
            "fpdrive: " + (feed == Feed::Image ? image : std::string("standard input")) +
                ": the package is corrupt (checksum mismatch)",
        };
        EXPECT_EQ(linesBeforeFatal(r.err), expected) << r.err;
        // The failure summary holds all of it.
        std::string summary = r.err.substr(r.err.find(kFailure));
        for (std::size_t i = 1; i < expected.size(); ++i)
            EXPECT_NE(summary.find(expected[i] + "\n"), std::string::npos) << expected[i];

        std::set<std::string> left{"kept"};
        for (int i = 1; i <= 7; ++i)
            left.insert("old" + std::to_string(i));
        EXPECT_EQ(entries(target), left);
        EXPECT_EQ(entries(target + "/kept"), std::set<std::string>{"own"});
        EXPECT_EQ(readFile(target + "/kept/own"), "mine\n");
        EXPECT_EQ(readFile(target + "/old7"), "after\n");
        for (int i = 1; i <= 7; ++i)
            writeFile(target + "/old" + std::to_string(i), "before\n");
    }
}

// Runs the engine in a private mount namespace with a 2 MB tmpfs on the target, each file
// the seed names (name=text) made there first; returns the engine's result and, in listing,
// what the target holds afterwards ("name" per line, "name=text" for files).
ProgramResult unpackOntoSmallFilesystem(const std::string& target, const std::string& image,
                                        const std::vector<std::string>& seed, std::string& listing,
                                        const std::string& listFile) {
    std::string script = "set -e\n"
                         "mount -t tmpfs -o size=2m fpdrive-test \"$1\"\n"
                         "cd \"$1\"\n";
    for (const std::string& file : seed)
        script += "printf '%s\\n' '" + file.substr(file.find('=') + 1) + "' > '" +
                  file.substr(0, file.find('=')) + "'\n";
    script += "set +e\n"
              "\"$2\" -u \"$3\"\n"
              "status=$?\n"
              "find . -mindepth 1 | sort | while read -r f; do\n"
              "  if [ -f \"$f\" ]; then printf '%s=%s\\n' \"${f#./}\" \"$(head -c 20 \"$f\")\"; "
              "else printf '%s\\n' \"${f#./}\"; fi\n"
              "done > \"$4\"\n"
              "exit $status\n";
    ProgramRun run;
    run.killAfterSeconds = 120;
    ProgramResult r = runProgram({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh",
                                  "-c", script, "sh", target, kEngine, image, listFile},
                                 run);
    listing = readFile(listFile);
    return r;
}

TEST_F(EngineTest, AFilesystemThatFillsUpMidUnpackIsLeftAsItWasExceptForWhatWasReplaced) {
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
        if (inCI())
            FAIL() << "needs root and unshare for a private tmpfs in CI";
        GTEST_SKIP() << "needs root and unshare for a private tmpfs";
    }
    // Twenty files of 200 KB do not fit in 2 MB; the one named "replaced" is there before.
    std::vector<RawMember> members{{"replaced", RawMember::File, "from the package\n"},
                                   {"data", RawMember::Dir, "", 0755}};
    for (int i = 0; i < 20; ++i)
        members.push_back({"data/part" + std::to_string(i), RawMember::File,
                           std::string(200 * 1024, static_cast<char>('a' + i))});
    writeFile(image, rawPackage(members));
    std::string listing;
    ProgramResult r = unpackOntoSmallFilesystem(
        target, image, {"replaced=there before", "untouched=not in the package"}, listing,
        tree / "listing");
    ASSERT_FALSE(r.killedAfterWaiting);
    EXPECT_TRUE(r.exitedWith(1)) << r.status << r.err;
    EXPECT_TRUE(isFatal(r)) << r.err;
    std::vector<std::string> lines = linesBeforeFatal(r.err);
    ASSERT_EQ(lines.size(), 4u) << r.err;
    EXPECT_EQ(lines[0], "messages:");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("fpdrive: removed what this unpack had made: "
                                                      "[0-9]+ files, 1 directory")))
        << lines[1];
    EXPECT_EQ(
        lines[2],
        "fpdrive: left in place: replaced (it was there before this unpack, which replaced it)");
    EXPECT_TRUE(std::regex_match(
        lines[3], std::regex("fpdrive: cannot write data/part[0-9]+: No space left on device")))
        << lines[3];
    // Nothing the unpack made is left, not even the file it was writing.
    EXPECT_EQ(listing, "replaced=from the package\nuntouched=not in the package\n");
}

} // namespace
