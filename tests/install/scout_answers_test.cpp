// scout_answers_test.cpp: a host's scout reply read as the answer to the scout's own
// questions. The replies are forged by a scout shell of the test's own (the `Shell` setting
// names a script that reads the scout script and prints a prepared reply instead).
#include "ScoutTestSupport.h"

#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/KeptOutput.h"
#include "install/ScoutAnswers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class ScoutAnswersTest : public ScoutTest {
protected:
    void SetUp() override {
        ScoutTest::SetUp();
        self = str(localName());
        resetMultiplexSetting();
        emptyGroups();
    }
    void TearDown() override {
        emptyGroups();
        resetMultiplexSetting();
        ScoutTest::TearDown();
    }

    static void emptyGroups() {
        hostGroups.cleanUp();
        hostGroups.entries = Array<HostGroupEntry>();
        hostGroups.ops = Array<InstallOperation>();
    }

    // The local host's scout shell prints reply, whatever it is asked.
    void forge(const std::string& reply) {
        writeFile(tree / "reply", reply);
        writeFile(tree / "fake-shell", "cat >/dev/null\ncat '" + tree / "reply" + "'\n");
        argInfo.config.define("generic", "Shell", Str(("/bin/sh " + tree / "fake-shell").c_str()));
    }

    // Plans for the local host (owned by the host group).
    InstallHost* plan() {
        InstallHost* host = new InstallHost(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
        hostGroups.addHost(host);
        hostGroups.figureOutWhatToDo();
        return host;
    }

    std::string record(const std::string& dir) const {
        return "DF_DATA#" + dir + "#/dev/x#999999:1k#/\n";
    }

    // The queue as "kind type directory" lines.
    static std::vector<std::string> queue() {
        std::vector<std::string> lines;
        for (int i = 0; i < hostGroups.ops.length(); ++i) {
            const InstallOperation& op = hostGroups.ops[i];
            static const char* kinds[] = {"none", "getfrom", "push", "script", "rm", "installed"};
            std::string line = std::string(kinds[op.op]) + " " + str(op.type.myName());
            if (op.op == OP_DO_FILE_PACK)
                line += " " + str(op.fsInfo.clientPath);
            if (op.op == OP_ALREADY_INSTALLED)
                line += " from " + str(op.from);
            lines.push_back(line);
        }
        return lines;
    }

    std::string self;
};

// Lines for a type the scout did not ask about, second answers, and directories that are not
// on the way to the type's location are ignored; the first answer of each asked type counts.
TEST_F(ScoutAnswersTest, ForgedLinesCountOnlyAsAnswersToTheScoutsQuestions) {
    makeType("APPD", "both", (tree / "appd").c_str());
    makeType("CAT", "both", (tree / "cat").c_str());
    makeType("SRVONLY", "server", (tree / "srv").c_str()); // not asked: the host is a client
    argInfo.platformIndex = OperationInfo("KX:fp:APPD:generic::1:1\n"
                                          "KX:fp:CAT:generic::1:2\n"
                                          "KX:fp:SRVONLY:generic::1:3\n",
                                          Str("KX"));
    forge("PUSHED:vm:APPD\n"
          "PUSHED:vm:APPD\n"
          "GETFROM:" +
          self + ":SRVONLY\n" + record("/outside") + "CREATED:CAT:/etc\n" +
          "CREATED:CAT:" + tree / "cat/deeper" + "\n" + "CREATED:SRVONLY:" + tree / "srv" + "\n" +
          "CREATED:CAT:" + tree / "cat" + "\n" + "CREATED:CAT:" + tree.path() + "\n" +
          "CREATED:CAT:" + tree / "cat" + "\n" + "GETFROM:" + self + ":CAT\n" +
          record(tree / "cat") + "GETFROM:" + self + ":CAT\n" + record("/outside") +
          "CREATED:APPD:" + tree / "appd" + "\n" + "INSTALLED:CAT\n");
    InstallHost* host = plan();

    EXPECT_EQ(
        (std::vector<std::string>{"installed APPD from vm", "push CAT " + tree / "cat", "rm CAT"}),
        queue());
    EXPECT_EQ(FS_INSTALLED, host->getState(InstallType(Str("APPD"))));
    EXPECT_EQ(FS_PUSH, host->getState(InstallType(Str("CAT"))));
    EXPECT_EQ(FS_UNKNOWN, host->getState(InstallType(Str("SRVONLY"))));
    ASSERT_EQ(2, host->scoutCreated.length());
    EXPECT_EQ(tree / "cat", str(host->scoutCreated[0]));
    EXPECT_EQ(tree.path(), str(host->scoutCreated[1]));
    EXPECT_EQ("", failuresText());
}

// A location the scout refused because another user could change it fails its type with a
// message naming the location, the component to blame and the reason, and is remembered for
// the registration; the line counts only for a type asked about and not answered yet.
TEST_F(ScoutAnswersTest, RefusedLocationsFailTheirTypesWithTheReason) {
    struct Case {
        const char* type;
        const char* reply; // reason and component
        const char* message;
    } cases[] = {
        {"KA", "OWNER=65534:/t/ka",
         "`/t/ka' on its path belongs to the user with id 65534, neither root nor the user the "
         "installer runs as."},
        {"KW", "WRITABLE:/t/ww",
         "every user may write to `/t/ww' on its path, which has no sticky bit."},
        {"KL", "LINK:/t/kc",
         "`/t/kc' on its path is a symbolic link in a directory that others may write, owned "
         "neither by root, by the user the installer runs as, nor by that directory's owner."},
        {"KG", "GROUP=staff:/t/grp",
         "the group staff may write to `/t/grp' on its path, and users other than root and the "
         "user the installer runs as can be in that group; take that permission away from the "
         "group, or choose another location."},
        {"KS", "SHARED:/t/shared",
         "every user may write to the location directory `/t/shared' itself, sticky or not; "
         "install into a directory inside it that only root may write."},
        {"KU", "UNREADABLE:/t/loop",
         "`/t/loop' on its path cannot be examined (its listing cannot be read, or symbolic "
         "links lead on too long)."},
        {"KV", "VANISHED:/t/kestal",
         "`/t/kestal' on its path was missing when the path was walked, although the location "
         "was there (another user may be moving a directory on its path)."},
        {"KK", "KIND:/t/fifo",
         "`/t/fifo' on its path is neither a directory, a symbolic link nor a regular file, and "
         "cannot be followed."},
        {"KT", "TARGET:/proc/self",
         "`/proc/self' on its path is a symbolic link whose target was missing when it was read, "
         "and cannot be followed."},
        {"KAC", "ACL=user/65534:/t/acl",
         "the access control list of `/t/acl' on its path lets a user other than root and the "
         "user the installer runs as write there or in what is made there (entry user:65534); "
         "take that entry's write permission away, or choose another location."},
        {"KAD", "ACL=default/group/tmem:/t/acl",
         "the access control list of `/t/acl' on its path lets a user other than root and the "
         "user the installer runs as write there or in what is made there (entry "
         "default:group:tmem); take that entry's write permission away, or choose another "
         "location."},
        {"KAU", "ACL:/t/acl",
         "`/t/acl' on its path has an access control list that could not be read (getfacl is "
         "missing there or failed); make getfacl work on that host, or choose another location."},
        {"KAK", "ACLKIND:/t/acl",
         "`/t/acl' on its path has an access control list of a kind that getfacl does not show, "
         "so who may write there is not known; choose a location without such a list on its "
         "path."},
        {"KAE", "ACLENTRY=default/flags/x\001:/t/acl",
         "the access control list of `/t/acl' on its path holds an entry of a kind that the "
         "installer does not know (default:flags:x?), which may let another user write there; "
         "remove that entry, or choose another location."},
        {"KAZ", "ACL=:/t/acl", "`/t/acl' on its path cannot be examined"},
        {"KX", "OWNER=root:/t/a:b\001c",
         "`/t/a:b?c' on its path cannot be examined (its listing cannot be read, or symbolic "
         "links lead on too long)."},
        {"KZ", "WHATEVER", "`' on its path cannot be examined"},
    };
    std::string reply;
    for (const Case& c : cases) {
        makeType(c.type, "both", (tree / c.type).c_str());
        reply += std::string("UNSAFE:") + c.type + ":" + c.reply + "\n";
    }
    makeType("SRVONLY", "server", (tree / "srv").c_str()); // not asked: the host is a client
    makeType("LATE", "both", (tree / "late").c_str());
    reply += "UNSAFE:SRVONLY:WRITABLE:/t\n"
             "GETFROM:" +
             self + ":LATE\n" + record(tree / "late") +
             "UNSAFE:LATE:WRITABLE:/t\n"     // answered already
             "UNSAFE:KA:WRITABLE:/t/again\n" // refused already
             "GETFROM:" +
             self + ":KA\n" + record(tree / "KA") + "UNSAFE\nUNSAFE:\nUNSAFE:NOSUCH:LINK:/t\n";
    argInfo.platformIndex = OperationInfo("KX:fp:LATE:generic::1:1\n", Str("KX"));
    forge(reply);
    InstallHost* host = plan();

    std::string failures = failuresText();
    std::vector<std::string> refused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(FS_FAILED, host->getState(InstallType(Str(c.type))));
        EXPECT_NE(std::string::npos,
                  failures.find(std::string("  The location `") + tree / c.type + "' of the " +
                                c.type + " label portion is refused: " + c.message))
            << failures;
        refused.push_back(tree / c.type);
    }
    std::vector<std::string> remembered;
    for (int i = 0; i < host->refusedLocations.length(); ++i)
        remembered.push_back(str(host->refusedLocations[i].location));
    EXPECT_EQ(refused, remembered);
    EXPECT_EQ(FS_UNKNOWN, host->getState(InstallType(Str("SRVONLY"))));
    EXPECT_EQ(FS_PUSH, host->getState(InstallType(Str("LATE"))));
    EXPECT_EQ((std::vector<std::string>{"push LATE " + tree / "late", "rm LATE"}), queue());
    EXPECT_EQ(std::string::npos, failures.find("again")) << failures;
    EXPECT_EQ(std::string::npos, failures.find("SRVONLY")) << failures;
    EXPECT_EQ(std::string::npos, failures.find("LATE")) << failures;
}

// Directories made for a location that the scout then refused are named in a warning each,
// where they were made, and left where they are, never handed to the clean-up, which would
// remove them through a path another user could change. A "LEFT:" line counts only for a
// location refused, and only for that location or a directory on its way.
TEST_F(ScoutAnswersTest, DirectoriesMadeForARefusedLocationAreNamedAndLeftInPlace) {
    makeType("RACE", "both", (tree / "race/bin").c_str());
    makeType("FINE", "both", (tree / "fine").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:FINE:generic::1:1\n", Str("KX"));
    const std::string made = tree / "data/race";
    forge("LEFT:RACE:" + tree / "race/bin:" + made + "/bin\n" + // before its refusal
          "UNSAFE:RACE:OWNER=65534:" + tree / "race" + "\n" +
          "LEFT:RACE:" + tree / "race/bin:" + made + "/bin\n" +
          "LEFT:RACE:" + tree / "race:" + made + "\n" + "LEFT:RACE:/etc:/etc\n" + // not on its way
          "LEFT:RACE:" + tree / "race:relative\n" + // not where it was made
          "LEFT:FINE:" + tree / "fine:" + tree / "fine" + "\n" + "GETFROM:" + self + ":FINE\n" +
          record(tree / "fine") + "LEFT:FINE:" + tree / "fine:" + tree / "fine" +
          "\n"); // never refused
    InstallHost* host = plan();

    std::string failures = failuresText();
    for (const std::string& dir : {made + "/bin", made}) {
        SCOPED_TRACE(dir);
        const std::string warning = "  The directory `" + dir +
                                    "' made for the RACE label portion is left in place: its "
                                    "location was refused, and nothing is removed through a path "
                                    "that another user could change.";
        size_t at = failures.find(warning);
        EXPECT_NE(std::string::npos, at) << failures;
        EXPECT_EQ(std::string::npos, failures.find(warning, at + 1)) << failures;
    }
    EXPECT_EQ(std::string::npos, failures.find("`/etc'")) << failures;
    EXPECT_EQ(std::string::npos, failures.find("relative")) << failures;
    EXPECT_EQ(std::string::npos, failures.find("FINE")) << failures;
    EXPECT_EQ(0, host->scoutCreated.length());
    EXPECT_EQ(FS_FAILED, host->getState(InstallType(Str("RACE"))));
    EXPECT_EQ((std::vector<std::string>{"push FINE " + tree / "fine", "rm FINE"}), queue());
}

// What a type's "CREATED:" lines handed to the clean-up is taken back when the type is refused
// after them: the directory stays, as the warning says. Another type's stays in the clean-up.
TEST_F(ScoutAnswersTest, ARefusalTakesBackWhatItsTypeHandedToTheCleanUp) {
    makeType("RACE", "both", (tree / "race/bin").c_str());
    makeType("FINE", "both", (tree / "fine").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:FINE:generic::1:1\n", Str("KX"));
    forge("CREATED:RACE:" + tree / "race/bin" + "\n" + "CREATED:FINE:" + tree / "fine" + "\n" +
          "CREATED:RACE:" + tree / "race" + "\n" + "UNSAFE:RACE:VANISHED:" + tree / "race" + "\n" +
          "LEFT:RACE:" + tree / "race:" + tree / "race" + "\n" + "GETFROM:" + self + ":FINE\n" +
          record(tree / "fine"));
    InstallHost* host = plan();

    ASSERT_EQ(1, host->scoutCreated.length());
    EXPECT_EQ(tree / "fine", str(host->scoutCreated[0]));
    EXPECT_TRUE(failed("  The directory `" + tree / "race" +
                       "' made for the RACE label portion is left in place"))
        << failuresText();
}

// Each reply line is logged and processed once: the debug log grows linearly with a reply of
// repeated claims and disk records.
TEST_F(ScoutAnswersTest, DebugLogGrowsLinearlyWithTheReply) {
    makeType("CAT", "both", (tree / "cat").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:CAT:generic::1:2\n", Str("KX"));
    struct Growth {
        size_t bytes;
        int lines;
    };
    auto logGrowth = [&](int pairs) {
        std::string reply;
        for (int i = 0; i < pairs; ++i)
            reply += "GETFROM:" + self + ":CAT\n" + record(tree / "cat");
        forge(reply);
        size_t bytes = logText().size();
        int lines = loggedCount("\n");
        plan();
        Growth growth{logText().size() - bytes, loggedCount("\n") - lines};
        EXPECT_EQ((std::vector<std::string>{"push CAT " + tree / "cat", "rm CAT"}), queue());
        emptyGroups();
        return growth;
    };
    const int fewer = 200, more = 400;
    Growth small = logGrowth(fewer), large = logGrowth(more);
    std::printf("debug log for %d claim pairs: %zu bytes, %d lines; for %d: %zu bytes, %d lines\n",
                fewer, small.bytes, small.lines, more, large.bytes, large.lines);
    EXPECT_LT(large.bytes, small.bytes * 5 / 2);
    EXPECT_LT(large.lines, small.lines * 5 / 2);
}

// A reply line holding a NUL byte is refused like any other malformed line: the comparisons
// stop at the NUL, which would make each line below pass for the one in front of it and carry
// the rest into the commands that use a directory of the reply.
TEST_F(ScoutAnswersTest, LinesHoldingANulByteAreRefused) {
    makeType("APPD", "both", (tree / "appd").c_str());
    makeType("CAT", "both", (tree / "cat").c_str());
    argInfo.platformIndex =
        OperationInfo("KX:fp:APPD:generic::1:1\nKX:fp:CAT:generic::1:2\n", Str("KX"));
    const std::string nul(1, '\0');
    forge("CREATED:CAT:" + tree / "cat" + nul + "'x\n" + // a directory made
          "INSTALLED:APPD" + nul + "x\n" +               // a status line
          "GETFROM:" + self + ":CAT\n" +                 // a claim whose disk record ...
          "DF_DATA#" + tree / "cat" + nul + "x#/dev/x#999999:1k#/\n"); // ... holds one
    InstallHost* host = plan();

    EXPECT_EQ(0, host->scoutCreated.length());
    EXPECT_EQ(FS_FAILED, host->getState(InstallType(Str("APPD")))) << "no answer for it";
    EXPECT_EQ(FS_FAILED, host->getState(InstallType(Str("CAT")))) << "its claim has no record";
    EXPECT_EQ((std::vector<std::string>{"rm CAT"}), queue());
    EXPECT_EQ(3, loggedCount("Ignoring the line: it holds a NUL byte\n"));
}

// A reply several times longer than what is kept of a command's output is not whole: none of
// it is taken, and every type asked about fails, with the reason.
TEST_F(ScoutAnswersTest, AReplyLongerThanWhatIsKeptIsNotTaken) {
    makeType("APPD", "both", (tree / "appd").c_str());
    argInfo.platformIndex = OperationInfo("KX:fp:APPD:generic::1:1\n", Str("KX"));
    std::string line(64 * 1024 - 1, '#');
    line += "\n";
    std::string filler;
    while (filler.size() < 5 * KeptOutput::kStreamLimit)
        filler += line;
    forge("PUSHED:vm:APPD\n" + filler + "PUSHED:vm:APPD\n");
    InstallHost* host = plan();

    EXPECT_EQ(FS_FAILED, host->getState(InstallType(Str("APPD"))));
    EXPECT_EQ(std::vector<std::string>{}, queue());
    EXPECT_TRUE(failed("its answer was not used.")) << failuresText();
}

TEST(PlausibleHostNameTest, LettersDigitsDotsDashesAndUnderscores) {
    struct Case {
        std::string name;
        bool plausible;
    } cases[] = {
        {"vm", true},
        {"host-1.example_net", true},
        {std::string(255, 'a'), true},  // longest
        {std::string(256, 'a'), false}, // too long
        {"", false},
        {"a:b", false},
        {"a b", false},
        {"a$b", false},
        {"a\nb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plausible, isPlausibleHostName(Str(c.name.c_str())));
    }
}

} // namespace
