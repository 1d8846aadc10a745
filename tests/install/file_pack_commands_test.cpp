// Tests of the shell text of pushes and script runs, and of reading their answers.
#include "install/FilePackCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

TEST(FilePackCommandsTest, EngineCopy) {
    const char* want = "umask 077;if D=`mktemp -d '/tmp/fpdrive.XXXXXX'`;then echo "
                       "\"ENGINE_DIR=$D\";cd \"$D\" && TAR && test -f 'bin/a b/fpdrive' && "
                       "test -x 'bin/a b/fpdrive' && echo ENGINE_READY;fi";
    EXPECT_EQ(want, str(engineCopyCommand("/tmp", "bin/a b/fpdrive", "TAR")));
    EXPECT_EQ(want, str(engineCopyCommand("/tmp//", "bin/a b/fpdrive", "TAR")));
    EXPECT_EQ("cd '/media/it'\\''s/install_bundle' && tar chf - 'bin/a/fpdrive'",
              str(engineCopyInput("/media/it's/install_bundle", "bin/a/fpdrive")));
}

TEST(FilePackCommandsTest, EngineCopyAnswer) {
    struct Case {
        const char *output, *tmpDir, *directory;
        bool ready;
        const char* why;
    } cases[] = {
        {"ENGINE_DIR=/tmp/fpdrive.ab12\nENGINE_READY\n", "/tmp", "/tmp/fpdrive.ab12", true,
         "copied"},
        {"ENGINE_DIR=/tmp/fpdrive.ab12\nENGINE_READY\n", "/tmp/", "/tmp/fpdrive.ab12", true,
         "trailing slash of TmpDir"},
        {"ENGINE_DIR=/fpdrive.x\nENGINE_READY", "/", "/fpdrive.x", true, "TmpDir /"},
        {"ENGINE_DIR=/tmp/fpdrive.ab12\n", "/tmp", "/tmp/fpdrive.ab12", false,
         "made but not copied: still to be removed"},
        {"ENGINE_READY\n", "/tmp", "", false, "no directory"},
        {"ENGINE_DIR=/etc/fpdrive.x\nENGINE_READY\n", "/tmp", "", false, "not below TmpDir"},
        {"ENGINE_DIR=/tmp/fpdrive.x/../..\nENGINE_READY\n", "/tmp", "", false,
         "not directly below"},
        {"ENGINE_DIR=/tmp/fpdrive.\nENGINE_READY\n", "/tmp", "", false, "no unique part"},
        {"ENGINE_DIR=/tmp/fpdrive.x\nENGINE_READY now\n", "/tmp", "/tmp/fpdrive.x", false,
         "garbled readiness"},
        {"", "/tmp", "", false, "nothing came back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EngineCopyAnswer answer = parseEngineCopyAnswer(c.output, c.tmpDir);
        EXPECT_EQ(c.directory, str(answer.directory));
        EXPECT_EQ(c.ready, answer.ready);
    }
}

TEST(FilePackCommandsTest, EngineRemovalTakesExactlyTheCopysDirectories) {
    EXPECT_EQ("rm -f '/tmp/fpdrive.X/bin/a/fpdrive';rmdir '/tmp/fpdrive.X/bin/a' "
              "'/tmp/fpdrive.X/bin' '/tmp/fpdrive.X'",
              str(engineRemovalCommand("/tmp/fpdrive.X", "bin/a/fpdrive")));
    EXPECT_EQ("rm -f '/tmp/fpdrive.X/fpdrive';rmdir '/tmp/fpdrive.X'",
              str(engineRemovalCommand("/tmp/fpdrive.X", "fpdrive")));
}

TEST(FilePackCommandsTest, Unpack) {
    EXPECT_EQ("KX=1;if cd '/opt/my dir';then '/e/fpdrive' -u -;S=$?;else S=nodir;fi;echo;"
              "echo \"FILEPACK_ENGINE_EXIT=$S\";sleep 2",
              str(unpackCommand("KX=1;", "/opt/my dir", "/e/fpdrive", " -u ", "-")));
}

TEST(FilePackCommandsTest, UnpackAnswer) {
    struct Case {
        const char* output;
        const char* engineOutput;
        bool finished, entered;
        int status;
        const char* why;
    } cases[] = {
        {"progress\n\nFILEPACK_ENGINE_EXIT=0\n", "progress\n", true, true, 0, "success"},
        {"no line end\nFILEPACK_ENGINE_EXIT=0\n", "no line end", true, true, 0,
         "output without a last line end"},
        {"\nFILEPACK_ENGINE_EXIT=137", "", true, true, 137, "killed"},
        {"\nFILEPACK_ENGINE_EXIT=nodir\n", "", true, false, -1, "directory not entered"},
        {"partial output", "partial output", false, false, -1, "no trailer"},
        {"\nFILEPACK_ENGINE_EXIT=\n", "", false, false, -1, "empty status"},
        {"\nFILEPACK_ENGINE_EXIT=1x\n", "", false, false, -1, "garbled status"},
        {"\nFILEPACK_ENGINE_EXIT=0\nmore\n\nFILEPACK_ENGINE_EXIT=2\n",
         "\nFILEPACK_ENGINE_EXIT=0\nmore\n", true, true, 2, "the last trailer counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        UnpackAnswer answer = parseUnpackAnswer(c.output);
        EXPECT_EQ(c.engineOutput, str(answer.output));
        EXPECT_EQ(c.finished, answer.finished);
        EXPECT_EQ(c.entered, answer.enteredDirectory);
        EXPECT_EQ(c.status, answer.exitStatus);
    }
}

TEST(FilePackCommandsTest, EnvironmentPrefix) {
    EXPECT_EQ("", str(environmentPrefix("")));
    EXPECT_EQ("A=1;", str(environmentPrefix("A=1")));
    EXPECT_EQ("A=1;", str(environmentPrefix("A=1;")));
}

TEST(FilePackCommandsTest, ScriptDirectory) {
    EXPECT_EQ("umask 077;if D=`mktemp -d '/var/tmp/cis.XXXXXX'`;then echo \"SCRIPT_DIR=$D\";"
              "cd \"$D\" && TAR;fi",
              str(scriptDirectoryCommand("/var/tmp", "TAR")));
    EXPECT_EQ("/tmp/cis.k3", str(parseScriptDirectory("SCRIPT_DIR=/tmp/cis.k3\n", "/tmp")));
    EXPECT_EQ("", str(parseScriptDirectory("SCRIPT_DIR=/tmp/other\n", "/tmp")));
}

} // namespace
