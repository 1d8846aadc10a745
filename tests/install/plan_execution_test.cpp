// plan_execution_test.cpp: the plan text, the execution of the queue against recording hosts,
// and the clean-up that runs the removals and ends the hosts' lives.
#include "PlanTestSupport.h"

#include "install/InstalledLocations.h"

namespace {

using Names = std::vector<std::string>;

class HostGroupExecutionTest : public PlanTest {
protected:
    void SetUp() override {
        PlanTest::SetUp();
        installedLocations = Array<InstalledLocation>();
    }
    void TearDown() override {
        installedLocations = Array<InstalledLocation>();
        PlanTest::TearDown();
    }

    static InstallOperation push(const char* host, const char* typeName, int kbytesFree = 1000) {
        FileSystemInfo fsi;
        fsi.server = fsi.client = host;
        fsi.serverPath = fsi.clientPath = "/opt/x";
        fsi.serverMountedOn = host;
        fsi.kbytesFree = kbytesFree;
        InstallOperation op;
        op.opDoFilePack(type(typeName), fsi, Str("linux"), Str());
        return op;
    }
    static InstallOperation script(const char* typeName) {
        InstallOperation op;
        op.op = OP_EXEC_SCRIPT;
        op.type = type(typeName);
        op.script = argInfo.platformIndex.script(type("PBIN"), Str("linux"));
        return op;
    }
    static std::string description(const char* typeName, const char* arch) {
        return str(findFilePackSpecific(type(typeName), Str(arch), Str("x")).pathToDescription());
    }
    static std::vector<std::string> locations() {
        std::vector<std::string> lines;
        for (int i = 0; i < installedLocations.length(); ++i) {
            const InstalledLocation& l = installedLocations[i];
            lines.push_back(str(l.host) + "|" + str(l.location) + "|" + str(l.type) + "|" +
                            str(l.arch) + "|" + str(l.description) + "|" + str(l.how));
        }
        return lines;
    }
};

TEST_F(HostGroupExecutionTest, ServerPlanHasNoClassHeadings) {
    EXPECT_EQ(plan(), "\nUnless you cancel, the following operations will be executed:\n");

    FakeHost* alpha = addHost("alpha");
    alpha->reply =
        "GETFROM:alpha:PBIN\n" + dfLine("/opt/bin", 5000) + "\nINSTALLED:PDB\nPUSHED:beta:PLIB\n";
    hostGroups.figureOutWhatToDo();
    EXPECT_EQ(plan(), "\nUnless you cancel, the following operations will be executed:\n"
                      "   need to copy the machine independent Binaries to:\n"
                      "         alpha:/opt/bin\n"
                      "   alpha already has the Database installed.\n"
                      "   alpha already has the Libraries installed (from beta).\n");
}

TEST_F(HostGroupExecutionTest, ClientPlanNamesEveryClassAndItsHosts) {
    argInfo.phase = PHASE_CLIENT;
    addHost("alpha", "linux");
    addHost("beta", "linux");
    addHost("gamma", "sparc");
    InstallOperation installed;
    installed.opAlreadyInstalled(type("PBIN"), Str(), Str("beta"), Str("linux"));
    hostGroups.putOp(installed);

    EXPECT_EQ(plan(), "\nUnless you cancel, the following operations will be executed:\n"
                      "  For the machines in the independent class:\n"
                      "    hosts(alpha, beta, gamma)\n"
                      "   beta already has the Binaries installed.\n"
                      "\n"
                      "  For the machines in the linux class:\n"
                      "    hosts(alpha, beta)\n"
                      "       nothing to do for this portion.\n"
                      "\n"
                      "  For the machines in the sparc class:\n"
                      "    hosts(gamma)\n"
                      "       nothing to do for this portion.\n"
                      "\n");
}

TEST_F(HostGroupExecutionTest, QueueRunsOnItsHostsAndRemovalsWaitForCleanUp) {
    FakeHost* alpha = addHost("alpha");
    addHost("beta");
    alpha->queueOnPush = true;

    InstallOperation op;
    hostGroups.ops.put(push("alpha", "PBIN")); // 0
    hostGroups.ops.put(push("beta", "PDB"));   // 1
    op.opGetFrom(type("PBIN"), Str("alpha"), Str("beta"), Str("independent"));
    hostGroups.ops.put(op); // 2
    op = InstallOperation();
    op.opAlreadyInstalled(type("PDB"), Str(), Str("alpha"), Str("linux"));
    hostGroups.ops.put(op); // 3
    op.opAlreadyInstalled(type("PALL"), Str("beta"), Str("alpha"), Str("linux"));
    hostGroups.ops.put(op);             // 4
    hostGroups.ops.put(script("PBIN")); // 5: a server type: the server only
    hostGroups.ops.put(script("PALL")); // 6: for every host
    hostGroups.ops.put(script("PCLI")); // 7: for every client
    op = InstallOperation();
    op.opAlreadyInstalled(type("PDB"), Str(), Str("gamma"), Str("linux"));
    hostGroups.ops.put(op); // 8: no such host
    op.opRmFile(type("PBIN"), Str("/opt/bin/KRX_PBIN"), Str("beta"));
    hostGroups.ops.put(op); // 9
    // The push on alpha queues the removal of its engine copy as operation 10.

    EXPECT_EQ(hostGroups.doToDo(), 1);
    EXPECT_EQ(hostEvents(),
              (Names{"push alpha PBIN", "push beta PDB", "script alpha initBin",
                     "script alpha initBin", "script beta initBin", "script beta initBin"}));
    EXPECT_EQ(
        locations(),
        (Names{"beta|/opt/bin |PBIN|independent|" + description("PBIN", "independent") +
                   "|owner alpha",
               "alpha|/opt/db |PDB|linux|" + description("PDB", "linux") + "|found",
               "alpha|/opt/all |PALL|linux|" + description("PALL", "linux") + "|fowner beta"}));
    EXPECT_EQ(shown, (Names{"Executing queued operation(s)\n",
                            "Distributing machine independent Binaries for alpha\n ",
                            "Distributing machine specific Database for beta\n "}));
    EXPECT_EQ(loggedCount("Can't find host for op "), 1);
    EXPECT_TRUE(logged("Can't find host for op 8\n"));
    EXPECT_TRUE(logged("doToDo: I'm going to rm, at cleanup time\n\tbeta:/opt/bin/KRX_PBIN\n"));
    EXPECT_TRUE(logged("doToDo: I'm going to rm, at cleanup time\n\talpha:/tmp/engine-copy\n"));
    EXPECT_TRUE(logged("Done executing to do list.\n"));

    hostEvents().clear();
    hostGroups.cleanUp();
    ASSERT_EQ(hostEvents().size(), 4u);
    EXPECT_EQ(hostEvents()[0], "command beta rm -f '/opt/bin/KRX_PBIN'");
    EXPECT_EQ(hostEvents()[1], "command alpha rm -f '/tmp/engine-copy'");
    EXPECT_EQ(hostEvents()[2], "deleted alpha");
    EXPECT_EQ(hostEvents()[3], "deleted beta");
    // The script operations name no host, and gamma is unknown.
    for (int index : {5, 6, 7, 8})
        EXPECT_TRUE(logged("Can't find host for op " + std::to_string(index) + "\n")) << index;

    EXPECT_TRUE(hostGroups.entries[0].hosts.empty());
    EXPECT_TRUE(hostGroups.entries[1].hosts.empty());
    EXPECT_EQ(hostGroups.getHost(Str("alpha")), nullptr);
    hostEvents().clear();
    hostGroups.cleanUp(); // nothing left to delete twice
    EXPECT_TRUE(hostEvents().empty()) << "the hosts are gone, and with them their removals";
}

TEST_F(HostGroupExecutionTest, ResultSaysWhetherEveryPushAndScriptSucceeded) {
    struct Case {
        const char* why;
        int pushResult;
        int scriptResult;
        int expected;
    };
    const Case cases[] = {
        {"all succeed", 1, 1, 1},
        {"a push fails", 0, 1, 0},
        {"a script fails", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        emptyGroups();
        FakeHost* alpha = addHost("alpha");
        alpha->pushResult = c.pushResult;
        alpha->scriptResult = c.scriptResult;
        hostGroups.ops.put(push("alpha", "PBIN"));
        hostGroups.ops.put(script("PBIN"));
        hostGroups.ops.put(push("alpha", "PDB"));
        EXPECT_EQ(hostGroups.doToDo(), c.expected);
        EXPECT_EQ(hostEvents().back(), "push alpha PDB") << "goes on after a failure";
        hostEvents().clear();
    }
}

TEST_F(HostGroupExecutionTest, NoHostsAtAll) {
    EXPECT_EQ(hostGroups.getHost(Str("alpha")), nullptr);
    hostGroups.ops.put(push("alpha", "PBIN"));
    EXPECT_EQ(hostGroups.doToDo(), 1);
    hostGroups.cleanUp();
    EXPECT_EQ(loggedCount("Can't find host for op 0\n"), 2);
    EXPECT_TRUE(hostEvents().empty());
}

} // namespace
