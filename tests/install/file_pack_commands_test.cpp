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
    // No pause after the engine: the trailer tells when it is done. Standard input that the
    // engine left unread is drained first.
    EXPECT_EQ("KX=1;if cd '/opt/my dir';then '/e/fpdrive' -u -;S=$?;else S=nodir;fi;"
              "cat >/dev/null;echo;echo \"FILEPACK_ENGINE_EXIT=$S\"",
              str(unpackCommand("KX=1;", "/opt/my dir", "/e/fpdrive", " -u ", "-", {})));
    EXPECT_EQ("if cd '/t';then '/e/fpdrive' -u '/m/FILE1.PKT';S=$?;else S=nodir;fi;echo;"
              "echo \"FILEPACK_ENGINE_EXIT=$S\"",
              str(unpackCommand("", "/t", "/e/fpdrive", " -u ", "'/m/FILE1.PKT'", {})));
}

TEST(FilePackCommandsTest, UnpackWritesTheMarkersAfterTheEngineSucceeded) {
    EXPECT_EQ(
        "if cd '/t';then '/e/fpdrive' -u -;S=$?;FPM=;if [ $S = 0 ];then umask 022;"
        "if [ ! -d .installed ] && [ ! -h .installed ];then mkdir .installed;fi;"
        "if [ -h .installed ];then FPM=LLL;elif [ ! -d .installed ];then FPM=000;else "
        "if [ ! -d .installed/'KRX_A' ] && FPT=.installed/.'KRX_A'.$$ && [ ! -e \"$FPT\" ] && "
        "[ ! -h \"$FPT\" ] && (set -C;: >\"$FPT\") 2>/dev/null;then "
        "if printf '%s' 'PUSHED:vm:A\n' >>\"$FPT\" && mv -f \"$FPT\" .installed/'KRX_A';then "
        "FPM=${FPM}1;else rm -f \"$FPT\";"
        "FPM=${FPM}0;fi;else FPM=${FPM}0;fi;"
        "FPM=${FPM}N;"
        "if [ ! -d .installed/'KRX_it'\\''s' ] && FPT=.installed/.'KRX_it'\\''s'.$$ && "
        "[ ! -e \"$FPT\" ] && [ ! -h \"$FPT\" ] && (set -C;: >\"$FPT\") 2>/dev/null;"
        "then if printf '%s' 'x' >>\"$FPT\" && mv -f \"$FPT\" .installed/'KRX_it'\\''s';then "
        "FPM=${FPM}1;else rm -f \"$FPT\";"
        "FPM=${FPM}0;fi;else FPM=${FPM}0;fi;fi;fi;else S=nodir;fi;"
        "cat >/dev/null;echo;"
        "echo \"FILEPACK_ENGINE_EXIT=$S\";echo \"FILEPACK_MARKERS=$FPM\"",
        str(unpackCommand("", "/t", "/e/fpdrive", " -u ", "-",
                          {{"KRX_A", "PUSHED:vm:A\n"}, {"../KRX_B", "x"}, {"KRX_it's", "x"}})));
    EXPECT_EQ("cd '/t' && [ -d .installed ] && [ ! -h .installed ] && rm -f .installed/'KRX_A'",
              str(markerRemovalCommand("/t", {{"KRX_A", "x"}, {"a/b", "x"}})));
}

TEST(FilePackCommandsTest, UnpackAnswer) {
    struct Case {
        const char* output;
        const char* engineOutput;
        bool finished, entered;
        int status;
        const char* why;
        const char* markers = "";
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
        {"out\nFILEPACK_ENGINE_EXIT=0\nFILEPACK_MARKERS=1L0N\n", "out", true, true, 0,
         "marker results", "1L0N"},
        {"\nFILEPACK_ENGINE_EXIT=0\nFILEPACK_MARKERS=1x\n", "", true, true, 0,
         "garbled marker results: none written as far as we know", ""},
        {"\nFILEPACK_MARKERS=1\nFILEPACK_ENGINE_EXIT=0\n", "\nFILEPACK_MARKERS=1", true, true, 0,
         "a markers line before the trailer is the engine's", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        UnpackAnswer answer = parseUnpackAnswer(c.output);
        EXPECT_EQ(c.engineOutput, str(answer.output));
        EXPECT_EQ(c.finished, answer.finished);
        EXPECT_EQ(c.entered, answer.enteredDirectory);
        EXPECT_EQ(c.status, answer.exitStatus);
        EXPECT_EQ(c.markers, answer.markers);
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
