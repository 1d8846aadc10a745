// plan_operation_test.cpp: filling install operations, the shared disk budget and the plan
// lines of one operation.
#include "PlanTestSupport.h"

#include "install/InstallCatalogMessage.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

namespace {

using InstallOperationTest = PlanTest;

FileSystemInfo localRecord(const char* host, const char* path, int64_t kbytesFree,
                           const char* mount = "/opt") {
    FileSystemInfo fsi;
    fsi.server = host;
    fsi.client = host;
    fsi.serverPath = path;
    fsi.clientPath = path;
    fsi.kbytesFree = kbytesFree;
    fsi.serverMountedOn = mount;
    fsi.mountedOn = mount;
    return fsi;
}

TEST_F(InstallOperationTest, PushesOnOneFileSystemShareItsFreeSpace) {
    struct Case {
        const char* ignoreFree; // null: not defined
        OpType second;
        const char* message;
    };
    const Case cases[] = {
        {"NO", OP_NONE,
         "  There is not enough disk space for the Database portion on "
         "alpha:/opt/db.\n"},
        {"no", OP_DO_FILE_PACK,
         "  The transfer will be attempted anyway, but there is is not "
         "enough disk space for the Database portion on alpha:/opt/db.\n"},
        {"YES", OP_DO_FILE_PACK, "  The transfer will be attempted anyway"},
        {nullptr, OP_DO_FILE_PACK, "  The transfer will be attempted anyway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoreFree ? c.ignoreFree : "(undefined)");
        argInfo.config = Configuration(hostTestConfig());
        if (c.ignoreFree)
            argInfo.config.addData(
                (std::string("generic IgnoreFree\n") + c.ignoreFree + "\n%%\n").c_str());
        hostFailures.failures = Array<HostFailure>();
        emptyGroups();
        addHost("alpha");

        // 120 KB free: the 100 KB binaries fit, the 50 KB database no longer does.
        InstallOperation first;
        first.opDoFilePack(type("PBIN"), localRecord("alpha", "/opt/bin", 120), Str("linux"),
                           Str());
        ASSERT_EQ(first.op, OP_DO_FILE_PACK);
        EXPECT_EQ(failuresText(), "");
        hostGroups.putOp(first);

        InstallOperation second;
        second.opDoFilePack(type("PDB"), localRecord("alpha", "/opt/db", 120), Str("linux"), Str());
        EXPECT_EQ(second.op, c.second);
        EXPECT_NE(failuresText().find(c.message), std::string::npos) << failuresText();
        // The figures follow the message: what the portion needs, what is left for it.
        EXPECT_NE(failuresText().find("\n  It needs 50 KB; 20 KB are free on that filesystem after "
                                      "the 100 KB of the portions already planned there.\n"),
                  std::string::npos)
            << failuresText();
        EXPECT_EQ(str(second.host), "alpha");
        EXPECT_EQ(second.filePack.fileNo(), 3);
    }
}

TEST_F(InstallOperationTest, DiskBudgetIsPerServerAndMountPoint) {
    addHost("alpha");
    InstallOperation queued;
    queued.opDoFilePack(type("PBIN"), localRecord("alpha", "/opt/bin", 1000), Str("linux"), Str());
    hostGroups.putOp(queued); // 100 KB on alpha:/opt

    const int64_t threeTerabytes = int64_t(3) << 30; // in kilobytes: beyond 32 bits
    struct Case {
        const char* why;
        FileSystemInfo fsi;
        int64_t needed;
        int expected;
    };
    const Case cases[] = {
        {"same file system, exactly enough left", localRecord("alpha", "/opt/x", 150), 50, 1},
        {"same file system, one short", localRecord("alpha", "/opt/x", 150), 51, 0},
        {"another mount point", localRecord("alpha", "/usr/x", 150, "/usr"), 150, 1},
        {"another server", localRecord("beta", "/opt/x", 150), 150, 1},
        {"no free-space figure, nothing needed", localRecord("alpha", "/opt/x", -1, "/var"), 0, 0},
        {"a disk beyond 32 bits", localRecord("alpha", "/opt/x", threeTerabytes),
         threeTerabytes - 100, 1},
        {"saturated figure", localRecord("alpha", "/opt/x", INT64_MAX), INT64_MAX - 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(hostGroups.isEnoughDisk(c.fsi, c.needed), c.expected);
    }
    EXPECT_TRUE(logged("isEnough needed=51 free=50"));
}

// The lines the debug log gains while n pushes into n directories of one file system are
// planned.
size_t logLinesForPushes(int n, const std::function<std::string()>& logText) {
    std::string start = logText();
    size_t before = std::count(start.begin(), start.end(), '\n');
    for (int i = 0; i < n; ++i) {
        std::string dir = "/opt/d" + std::to_string(i);
        InstallOperation push;
        push.opDoFilePack(InstallType(InstallType::id(Str("PBIN"))),
                          localRecord("alpha", dir.c_str(), INT64_MAX / 2), Str("linux"), Str());
        hostGroups.putOp(push);
    }
    EXPECT_EQ(hostGroups.ops.length(), n);
    std::string after = logText();
    return std::count(after.begin(), after.end(), '\n') - before;
}

TEST_F(InstallOperationTest, PlanningLogGrowsLinearlyWithThePushesOnOneFileSystem) {
    addHost("alpha");
    auto text = [this] { return logText(); };
    size_t few = logLinesForPushes(106, text);
    emptyGroups();
    addHost("alpha");
    size_t many = logLinesForPushes(1006, text);
    EXPECT_LT(many, 10 * few) << few << " lines for 106 pushes, " << many << " for 1006";
    EXPECT_TRUE(logged("isEnough added 100500 KB of 1005 queued push(es) on alpha:/opt\n"));
}

TEST_F(InstallOperationTest, PushWithoutPackageFailsAndStillChecksTheDisk) {
    addHost("alpha");
    InstallOperation push;
    push.opDoFilePack(type("PNONE"), localRecord("alpha", "/opt/none", -1), Str("linux"), Str());
    EXPECT_EQ(push.op, OP_NONE);
    EXPECT_EQ(failuresText(),
              "The following problems were encountered:\n"
              " Host alpha:\n"
              "  Could not find a valid Nothing media packet listed in the installation index "
              "(.IND) file for this type of platform.  Check that the cdrom image directory is set "
              "correctly for what you are trying to do.\n"
              "  There is not enough disk space for the Nothing portion on alpha:/opt/none.\n"
              "  It needs 0 KB; the free space on that filesystem is not known.\n");
}

TEST_F(InstallOperationTest, PlanLinesOfEachKind) {
    InstallOperation push;
    push.opDoFilePack(type("PBIN"), localRecord("alpha", "/opt/bin", 1000), Str("linux"), Str());
    push.fsInfo.clientPath = "/net/bin";
    push.files.put("beta");
    push.files.put("gamma");
    InstallOperation getFrom;
    getFrom.opGetFrom(type("PBIN"), Str("alpha"), Str("beta"), Str("linux"));
    InstallOperation found;
    found.opAlreadyInstalled(type("PLIB"), Str(), Str("alpha"), Str("linux"));
    InstallOperation pushed;
    pushed.opAlreadyInstalled(type("PLIB"), Str("beta"), Str("alpha"), Str("linux"));
    InstallOperation removal;
    removal.opRmFile(type("PBIN"), Str("/opt/bin/KRX_PBIN"), Str("alpha"));
    InstallOperation script;
    script.op = OP_EXEC_SCRIPT;
    script.script = argInfo.platformIndex.script(type("PBIN"), Str("linux"));
    InstallOperation bogus;

    struct Case {
        const char* why;
        const InstallOperation& op;
        const char* lines;
    };
    const Case cases[] = {
        {"push shared by two further hosts", push,
         "   need to copy the machine independent Binaries to:\n"
         "         alpha:/opt/bin\n"
         "         beta:/net/bin\n"
         "         gamma:/net/bin\n"},
        {"get-from", getFrom, "   beta will inherit the Binaries from alpha's install.\n"},
        {"installed, no other host", found, "   alpha already has the Libraries installed.\n"},
        {"installed by a push for another host", pushed,
         "   alpha already has the Libraries installed (from beta).\n"},
        {"removal", removal, ""},
        {"script", script, "   need to execute script `machine independent initBin'\n"},
        {"no operation", bogus, "bogus operation!!!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::ostringstream out;
        c.op.tellOp(out);
        EXPECT_EQ(out.str(), c.lines);
    }

    std::unique_ptr<Message> message(pushed.opMessage());
    ASSERT_TRUE(message);
    EXPECT_EQ(str(message->bound_msg()),
              "    alpha already has the Libraries installed (from beta).\n");
    EXPECT_EQ(removal.opMessage(), nullptr);
    EXPECT_EQ(bogus.opMessage(), nullptr);
    EXPECT_TRUE(logged("opMessage bogus operation!!!"));
}

TEST_F(InstallOperationTest, ScriptOperationFindsItsScriptOrFails) {
    InstallOperation found;
    found.opExecScript(type("PBIN"));
    EXPECT_EQ(found.op, OP_EXEC_SCRIPT);
    EXPECT_EQ(str(found.script.name()), "initBin");

    InstallOperation missing;
    missing.opExecScript(type("PLIB"));
    EXPECT_EQ(missing.op, OP_NONE);
    EXPECT_TRUE(failed("  Could not find script Libraries.\n"));
}

} // namespace
