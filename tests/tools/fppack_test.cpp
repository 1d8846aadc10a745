// fppack_test.cpp: the packer, through its library and its command line.
#include "ProgramRun.h"
#include "TempTree.h"

#include "tools/filepack/PackageFormat.h"
#include "tools/filepack/PackageWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const std::string kTools = std::string(SVRINST_BINARY_DIR) + "/tools";

class PackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tree.path().empty());
        makeDir(source);
        makeDir(source + "/b");
        writeFile(source + "/b/run", "#!/bin/sh\n", 0700);
        writeFile(source + "/b-file", "dash sorts before slash\n", 0600);
        writeFile(source + "/a", "first\n", 0664);
        symlink("b/run", (source + "/link").c_str());
        writeFile(tree / "setup", "echo setup\n");
    }

    // The member list that the engine prints when it unpacks the package at path.
    ProgramResult unpack(const std::string& path) {
        std::string target = tree / "target";
        std::system(("rm -rf '" + target + "'").c_str());
        makeDir(target);
        ProgramRun run;
        run.cwd = target;
        return runProgram({kTools + "/fpdrive", "-u", path}, run);
    }

    TempTree tree;
    std::string source = tree / "source";
};

TEST_F(PackerTest, WritesAHeaderThatDescribesTheArchiveAndTheSameBytesEachTime) {
    filepack::PackageWriter writer;
    writer.addScript(tree / "setup");
    writer.write(source, tree / "one.pkt");
    writeFile(source + "/a", "first\n", 0644); // another time and group write: not kept
    writer.write(source, tree / "two.pkt");
    std::string package = readFile(tree / "one.pkt");
    EXPECT_TRUE(package == readFile(tree / "two.pkt"));

    std::string line = package.substr(0, package.find('\n'));
    auto header = filepack::PackageHeader::parse(line);
    ASSERT_TRUE(header) << line;
    std::string archive = package.substr(line.size() + 1);
    EXPECT_EQ(header->archiveBytes, archive.size());
    EXPECT_EQ(header->crc32, filepack::crc32Update(0, archive.data(), archive.size()));
    EXPECT_EQ(archive.size() % 512, 0u);
    EXPECT_FALSE(exists(tree / "one.pkt.partial"));
}

TEST_F(PackerTest, MembersComeInNameOrderAfterTheScriptsWithModesNormalised) {
    filepack::PackageWriter writer;
    writer.addScript(tree / "setup");
    writer.write(source, tree / "p.pkt");
    ProgramResult r = unpack(tree / "p.pkt");
    ASSERT_TRUE(r.exitedWith(0)) << r.err;
    // Byte order of the whole names, as `find | LC_ALL=C sort` gives it: "-" sorts before "/".
    EXPECT_EQ(r.out, "a\nb/\nb-file\nb/run\nlink\nunpacked 5 members, 40 bytes\nsetup\n");
    EXPECT_NE(r.err.find("temp script: "), std::string::npos);
    std::string target = tree / "target";
    EXPECT_EQ(modeOf(target + "/a"), 0644);
    EXPECT_EQ(modeOf(target + "/b"), 0755);
    EXPECT_EQ(modeOf(target + "/b/run"), 0755);
    EXPECT_EQ(modeOf(target + "/b-file"), 0644);
    EXPECT_EQ(readFile(target + "/link"), "#!/bin/sh\n"); // the link, followed
}

TEST_F(PackerTest, RefusesWhatAPackageCannotHoldAndLeavesTheOutputAlone) {
    writeFile(tree / "out.pkt", "previous\n");
    struct Case {
        const char* what;
        std::vector<std::string> scripts;
        std::string dir;
        const char* reason;
    };
    mkfifo((tree / "fifo-tree").c_str(), 0644);
    makeDir(tree / "with-fifo");
    mkfifo((tree / "with-fifo/pipe").c_str(), 0644);
    writeFile(tree / ".hidden", "x");
    makeDir(tree / "other");
    writeFile(tree / "other/setup", "x");
    const Case cases[] = {
        {"a fifo in the tree", {}, tree / "with-fifo", "not a file, directory or symbolic link"},
        {"a missing tree", {}, tree / "missing", "cannot read the directory"},
        {"a hidden script name", {tree / ".hidden"}, source, "a script's file name"},
        {"a script given twice", {tree / "setup", tree / "other/setup"}, source, "already given"},
        {"a missing script", {tree / "nothing"}, source, "cannot examine"},
        {"a script that is no file", {tree / "fifo-tree"}, source, "a script must be a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            filepack::PackageWriter writer;
            for (const std::string& script : c.scripts)
                writer.addScript(script);
            writer.write(c.dir, tree / "out.pkt");
            ADD_FAILURE() << "packed";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(tree / "out.pkt"), "previous\n");
        EXPECT_FALSE(exists(tree / "out.pkt.partial"));
    }
}

TEST_F(PackerTest, CommandLineExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* err;
    };
    const Case cases[] = {
        {{"-o", tree / "c.pkt", "-s", tree / "setup", source}, 0, ""},
        {{source}, 2, "usage: fppack -o OUTPUT [-s SCRIPT]... DIRECTORY\n"},
        {{"-o", tree / "c.pkt"}, 2, "usage: fppack -o OUTPUT [-s SCRIPT]... DIRECTORY\n"},
        {{"-o", tree / "c.pkt", "-x", source},
         2,
         "usage: fppack -o OUTPUT [-s SCRIPT]... DIRECTORY\n"},
        {{"-o", tree / "c.pkt", tree / "missing"}, 1, "fppack: cannot read the directory "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> argv{kTools + "/fppack"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProgramResult r = runProgram(argv, {});
        EXPECT_TRUE(r.exitedWith(c.exit)) << r.status << r.err;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    EXPECT_TRUE(unpack(tree / "c.pkt").exitedWith(0));
}

} // namespace
