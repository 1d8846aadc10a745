// Tests of the shell text of pushes and script runs, and of reading their answers.
#include "install/FilePackCommands.h"
#include "install/OwnEnvironment.h"
#include "install/ShellWord.h"

#include "../TestEnvironment.h"
#include "EngineKeeper.h"
#include "HostileEnvironment.h"
#include "RenameRace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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

// A scratch directory with a sticky "tmp" (mode 1777) below it, as /tmp is, and a directory of
// root's outside it holding a file named as the engine copy's.
class CopyPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/engine-copy-test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        base = templ;
        victim = base + "/victim";
        ASSERT_EQ(0, sh("mkdir -m 1777 '" + base + "/tmp' && mkdir -p '" + victim +
                        "/bin/a' && echo root > '" + victim + "/bin/a/fpdrive'"));
    }
    void TearDown() override { sh("rm -rf '" + base + "'"); }

    static int sh(const std::string& command) {
        return std::system(("sh -c " + str(shellQuote(Str(command.c_str())))).c_str());
    }
    // A copy as engineCopyCommand leaves it, at directory.
    void makeCopy(const std::string& directory, const std::string& engine = "echo engine\n") {
        ASSERT_EQ(0, sh("mkdir -m 700 '" + directory + "' && mkdir -p '" + directory + "/bin/a'"));
        std::ofstream(directory + "/bin/a/fpdrive") << "#!/bin/sh\n" << engine;
        ASSERT_EQ(0, chmod((directory + "/bin/a/fpdrive").c_str(), 0755));
    }

    std::string base;
    std::string victim;
};

bool there(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The removal takes the copy and exactly the directories it made, and only from the copy's own
// directory: another user's link, or directory, at the copy's name (free once the copy went
// some other way) gets nothing removed through it.
TEST_F(CopyPlaces, EngineRemovalActsOnlyInTheCopysOwnDirectory) {
    REQUIRE_PREREQUISITE(geteuid() == 0 ? "" : "root (another user's files are made with chown)");
    struct Case {
        const char* why;
        const char* prepare; // run with $D the copy's name, $V root's directory outside
        std::vector<std::string> gone, kept; // relative to the copy's name
    } cases[] = {
        {"the copy", ":", {"", "/bin"}, {}},
        {"something else beside it", "echo x > \"$D/bin/other\"", {"/bin/a"}, {"/bin/other"}},
        {"nothing at the name", "rm -r \"$D\"", {}, {}},
        {"another user's link at the name",
         "rm -r \"$D\" && ln -s \"$V\" \"$D\" && chown -h nobody \"$D\"",
         {},
         {""}},
        {"another user's directory at the name, with a link inside",
         "rm -r \"$D\" && mkdir \"$D\" && ln -s \"$V/bin\" \"$D/bin\" && chown -hR nobody \"$D\"",
         {},
         {"/bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string copy = base + "/tmp/fpdrive.X" + std::to_string(&c - cases);
        makeCopy(copy);
        ASSERT_EQ(0, sh(std::string("D='") + copy + "';V='" + victim + "';" + c.prepare));

        sh(str(engineRemovalCommand(Str(copy.c_str()), "bin/a/fpdrive")));

        EXPECT_EQ("root\n", readFile(victim + "/bin/a/fpdrive")) << "removed through the name";
        for (const std::string& path : c.gone)
            EXPECT_FALSE(there(copy + path)) << path;
        for (const std::string& path : c.kept)
            EXPECT_TRUE(there(copy + path)) << path;
    }
}

// An unpack run by an engine copy, in a process group of its own as a remote command is: the
// copy stays after an unpack that gets to its trailer, and its keeper removes it, with its
// directories, once the whole group is killed before that, as a stop kills it.
TEST_F(CopyPlaces, TheKeeperOfACopyRemovesItOnlyWhenTheUnpackIsKilled) {
    const std::string started = base + "/started", target = base + "/target";
    ASSERT_EQ(0, mkdir(target.c_str(), 0755));
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "to its end");
        const std::string copy = base + "/tmp/fpdrive.K" + std::to_string(killed);
        makeCopy(copy,
                 "echo unpacked; echo > '" + started + "'; " + (killed ? "exec sleep 60\n" : ""));
        EngineCopyPlace place{Str(copy.c_str()), "bin/a/fpdrive"};
        Str command = unpackCommand("", Str(target.c_str()), Str((copy + "/bin/a/fpdrive").c_str()),
                                    " -u ", "-", {}, &place);
        unlink(started.c_str());
        const std::string out = base + "/out";
        pid_t group = fork();
        if (group == 0) {
            setsid();
            if (freopen("/dev/null", "r", stdin) && freopen(out.c_str(), "w", stdout))
                execl("/bin/sh", "sh", "-c", command.chars(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(group, 0);
        int waited = 0;
        for (; !there(started) && waited < 3000; ++waited)
            usleep(20000);
        ASSERT_TRUE(there(started)) << "the engine did not start";
        if (killed) {
            // Killed before the keeper has left the group, the keeper goes with it.
            EXPECT_TRUE(enginekeeper::awaitRunningOnItsOwn(copy, 60));
            kill(-group, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(group, waitpid(group, &status, 0));
        if (!killed) {
            EXPECT_EQ("unpacked\n\nFILEPACK_ENGINE_EXIT=0\n", readFile(out));
            EXPECT_TRUE(there(copy + "/bin/a/fpdrive"));
            continue;
        }
        // The keeper, outside the group, goes on once the group has gone.
        for (waited = 0; there(copy) && waited < 3000; ++waited)
            usleep(20000);
        EXPECT_FALSE(there(copy)) << "the copy stayed after its unpack was killed";
    }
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
        "if cd '/t';then '/e/fpdrive' -u -;S=$?;FPM=;if [ $S = 0 ];then FPM=$(" +
            std::string(kOwnEnvironment) +
            "FPM=;umask 022;"
            "if [ ! -d .installed ] && [ ! -h .installed ];then mkdir -m 755 .installed;fi;"
            "if [ -h .installed ];then FPM=LLL;elif [ ! -d .installed ];then FPM=000;"
            "elif [ ! -O .installed ];then FPM=UUU;"
            "else case `LC_ALL=C ls -ld .installed 2>/dev/null` in d????[!w]??[!w]*) "
            "if [ ! -d .installed/'KRX_A' ] && FPT=.installed/.'KRX_A'.$$ && [ ! -e \"$FPT\" ] && "
            "[ ! -h \"$FPT\" ];then if (set -C;printf '%s' 'PUSHED:vm:A\n' >\"$FPT\") 2>/dev/null "
            "&& mv -f \"$FPT\" .installed/'KRX_A';then FPM=${FPM}1;else rm -f \"$FPT\";"
            "FPM=${FPM}0;fi;else FPM=${FPM}0;fi;"
            "FPM=${FPM}N;"
            "if [ ! -d .installed/'KRX_it'\\''s' ] && FPT=.installed/.'KRX_it'\\''s'.$$ && "
            "[ ! -e \"$FPT\" ] && [ ! -h \"$FPT\" ];then if (set -C;printf '%s' 'x' >\"$FPT\") "
            "2>/dev/null && mv -f \"$FPT\" .installed/'KRX_it'\\''s';then FPM=${FPM}1;else "
            "rm -f \"$FPT\";FPM=${FPM}0;fi;else FPM=${FPM}0;fi;; *) FPM=UUU;; esac;fi;"
            "printf %s \"$FPM\");fi;"
            "else S=nodir;fi;"
            "cat >/dev/null;echo;"
            "echo \"FILEPACK_ENGINE_EXIT=$S\";echo \"FILEPACK_MARKERS=$FPM\"",
        str(unpackCommand("", "/t", "/e/fpdrive", " -u ", "-",
                          {{"KRX_A", "PUSHED:vm:A\n"}, {"../KRX_B", "x"}, {"KRX_it's", "x"}})));
    EXPECT_EQ("cd '/t' && [ -d .installed ] && [ ! -h .installed ] && rm -f .installed/'KRX_A'",
              str(markerRemovalCommand("/t", {{"KRX_A", "x"}, {"a/b", "x"}})));
}

// The shells whose noclobber the markers' exclusive open relies on.
const char* const kShells[] = {"/bin/dash", "/bin/bash"};

// The standard output of the command line.
std::string outputOf(const std::string& line) {
    FILE* out = popen(line.c_str(), "r");
    if (!out)
        return "(not run)";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    pclose(out);
    return text;
}

// The unpack of a marker KRX_A for host vm, with true as the engine, in directory.
Str markerUnpack(const std::string& directory) {
    return unpackCommand("", Str(directory.c_str()), "/bin/true", " ", "-",
                         {{"KRX_A", "PUSHED:vm:A\n"}});
}

// Runs markerUnpack in directory with shell, and returns the marker results it reports.
std::string markerResults(const char* shell, const std::string& directory) {
    Str command = markerUnpack(directory);
    std::string output =
        outputOf(std::string(shell) + " -c " + str(shellQuote(command)) + " </dev/null");
    return parseUnpackAnswer(Str(output.c_str())).markers;
}

// A .installed prepared in a target directory, and the markers' results there.
struct MarkerDirectoryCase {
    const char* why;
    const char* prepare; // run in the target directory
    const char* results;
};

// Markers go only into a .installed that is a directory of the user the command runs as that
// no other user may write, with dash and with bash: into one of nobody's, one that every user
// may write (sticky or not) or one that a group of other users may write nothing is written
// ('U'), as anyone could put a marker there or a link at the name written; nor through a link
// in its place ('L').
TEST(FilePackCommandsTest, MarkersGoOnlyIntoADirectoryNoOtherUserMayWrite) {
    REQUIRE_PREREQUISITE(untrusted::missing());
    const MarkerDirectoryCase cases[] = {
        {"made by the push", ":", "1"},
        {"root's own", "mkdir .installed", "1"},
        {"nobody's", "mkdir .installed && chown nobody .installed", "U"},
        {"every user may write", "mkdir -m 777 .installed", "U"},
        {"sticky, every user may write", "mkdir -m 1777 .installed", "U"},
        {"nobody's group may write", "mkdir -m 775 .installed && chgrp nogroup .installed", "U"},
        {"a link", "mkdir elsewhere && ln -s elsewhere .installed", "L"},
    };
    char templ[] = "/tmp/marker-test.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    const std::string base = templ;
    for (const char* shell : kShells) {
        for (const MarkerDirectoryCase& c : cases) {
            SCOPED_TRACE(std::string(shell) + ": " + c.why);
            const std::string dir = base + "/t" + std::to_string(&c - cases);
            ASSERT_EQ(0, std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "' && cd '" + dir +
                                      "' && " + c.prepare)
                                         .c_str()));
            EXPECT_EQ(c.results, markerResults(shell, dir));
            const bool written = std::string(c.results) == "1";
            EXPECT_EQ(written ? "PUSHED:vm:A\n" : "", readFile(dir + "/.installed/KRX_A"));
            EXPECT_EQ(written ? ".installed/KRX_A\n" : "",
                      outputOf("cd '" + dir +
                               "' && find .installed/ elsewhere -mindepth 1 "
                               "2>/dev/null"));
        }
    }
    std::system(("rm -rf '" + base + "'").c_str());
}

// The markers' shell under dash and under bash as /bin/sh, with each row of hostile::rows in
// the environment of the unpack: where the markers go and what they say is as without it, and
// bash's functions never run.
TEST(FilePackCommandsTest, NoVariableOfTheEnvironmentChangesWhereMarkersGo) {
    HOSTILE_REQUIRE();
    REQUIRE_PREREQUISITE(untrusted::missing());
    const MarkerDirectoryCase cases[] = {
        {"made by the push", ":", "1"},
        {"nobody's", "mkdir .installed && chown nobody .installed", "U"},
        {"every user may write", "mkdir -m 777 .installed", "U"},
        {"a link", "mkdir elsewhere && ln -s elsewhere .installed", "L"},
    };
    char templ[] = "/tmp/marker-env-test.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    const std::string base = templ, canary = base + "/canary";
    ASSERT_EQ(0, std::system(hostile::fakesScript(base + "/fakes", canary).c_str()));
    const std::string dir = base + "/t";
    for (bool bash : {false, true}) {
        for (const hostile::Row& row : hostile::rows(base + "/fakes", canary)) {
            for (const MarkerDirectoryCase& c : cases) {
                SCOPED_TRACE(std::string(bash ? "bash: " : "dash: ") + row.why + ": " + c.why);
                ASSERT_EQ(0, std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "' && cd '" +
                                          dir + "' && " + c.prepare)
                                             .c_str()));
                hostile::Run run = hostile::run(str(markerUnpack(dir)), row, bash);
                EXPECT_EQ(c.results, parseUnpackAnswer(Str(run.out.c_str())).markers) << run.out;
                const bool written = std::string(c.results) == "1";
                EXPECT_EQ(written ? "PUSHED:vm:A\n" : "", readFile(dir + "/.installed/KRX_A"));
                EXPECT_EQ("", readFile(canary)) << "a fake ran";
                std::remove(canary.c_str());
            }
        }
    }
    std::system(("rm -rf '" + base + "'").c_str());
}

// Another local user (nobody) replaces the marker's fresh file by a link to root's file the
// moment it appears, hundreds of times, with dash and with bash: in a .installed of nobody's,
// where nothing is written any more, and in one of root's that every user may write but whose
// listing says otherwise (as it would with an access control list the check does not read),
// where the marker's text goes through the exclusive open that made the fresh file. Root's
// file keeps its text.
TEST(FilePackCommandsTest, AMarkerIsNeverWrittenThroughALinkAtItsFreshName) {
    REQUIRE_PREREQUISITE(race::missing(race::planterProgram()));
    race::PrivateTmp tmp;
    ASSERT_EQ("", tmp.why());
    const std::string hiding = "/usr/local/hiding";
    ASSERT_TRUE(race::writeHidingLs(hiding, {".installed"}));
    const std::string victim = "/usr/local/victim";
    const std::string markers = "/tmp/loc/.installed";
    struct Variant {
        const char* why;
        const char* prepare;
        bool hidingLs; // the system's ls is the hiding one
    } variants[] = {
        {"nobody's .installed",
         "mkdir /tmp/loc /tmp/loc/.installed && chown nobody /tmp/loc/.installed", false},
        {"root's .installed that every user may write, listed as root's own",
         "mkdir /tmp/loc && mkdir -m 777 /tmp/loc/.installed", true},
    };
    const int kAttempts = 100; // for each shell and variant
    for (const Variant& v : variants) {
        std::unique_ptr<race::HidingLsInPlace> hidden;
        if (v.hidingLs) {
            hidden = std::make_unique<race::HidingLsInPlace>(hiding);
            ASSERT_EQ("", hidden->why());
        }
        for (const char* shell : kShells) {
            SCOPED_TRACE(std::string(shell) + ", " + v.why);
            std::map<std::string, int> results;
            int wins = 0, linked = 0;
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                race::fresh({"/tmp/loc", victim});
                ASSERT_EQ(0, std::system(v.prepare));
                std::ofstream(victim) << "root's own\n";
                race::Racer planter(race::planterProgram(), {markers, ".KRX_A.", victim});
                ASSERT_EQ("", planter.why());
                ++results[markerResults(shell, "/tmp/loc")];
                planter.stop();
                if (readFile(victim) != "root's own\n")
                    ++wins;
                struct stat st;
                if (lstat((markers + "/KRX_A").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                    ++linked; // nobody's link, renamed into the marker's place
            }
            EXPECT_EQ(0, wins) << "root wrote a marker through nobody's link";
            std::printf("%d pushes with %s into %s against the link loop: ", kAttempts, shell,
                        v.why);
            for (const auto& result : results)
                std::printf("%d reported \"%s\", ", result.second, result.first.c_str());
            std::printf("%d left nobody's link as the marker, %d wrote root's file through the "
                        "link\n",
                        linked, wins);
        }
    }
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
        {"out\nFILEPACK_ENGINE_EXIT=0\nFILEPACK_MARKERS=1L0NU\n", "out", true, true, 0,
         "marker results", "1L0NU"},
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
