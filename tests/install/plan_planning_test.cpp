// plan_planning_test.cpp: host classes, scout replies turned into states, operations and
// failures, read-only locations, inheriting from another host, and the filing of operations.
#include "PlanTestSupport.h"

#include "install/HostIdentity.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using HostGroupTest = PlanTest;

std::vector<std::string> hostNames(const HostGroupEntry& entry) {
    std::vector<std::string> names;
    for (int i = 0; i < entry.hosts.length(); ++i)
        names.push_back(str(entry.hosts[i]->getName()));
    return names;
}

using Names = std::vector<std::string>;

TEST_F(HostGroupTest, ServerComesFirstAndHostsAreClassedByType) {
    addHost("beta", "linux");
    addHost("gamma", "sparc");
    addHost("alpha", "linux"); // the server, added late
    addHost("delta", "linux");
    hostGroups.addHost(nullptr);

    ASSERT_EQ(hostGroups.entries.length(), 3);
    EXPECT_EQ(str(hostGroups.entries[0].name), "independent");
    EXPECT_EQ(hostNames(hostGroups.entries[0]), (Names{"alpha", "beta", "gamma", "delta"}));
    EXPECT_EQ(str(hostGroups.entries[1].name), "linux");
    EXPECT_EQ(hostNames(hostGroups.entries[1]), (Names{"alpha", "beta", "delta"}));
    EXPECT_EQ(str(hostGroups.entries[2].name), "sparc");
    EXPECT_EQ(hostNames(hostGroups.entries[2]), (Names{"gamma"}));
    EXPECT_EQ(hostGroups.entries[2].group, &hostGroups);
    EXPECT_EQ(hostGroups.getHost(Str("gamma")), hostGroups.entries[2].hosts[0]);
    EXPECT_EQ(hostGroups.getHost(Str("nobody")), nullptr);
    EXPECT_EQ(str(hostGroups.hostArchitecture(Str("gamma"))), "sparc");
    EXPECT_EQ(str(HostGroupEntry().name), "BOGUS HOST");
}

TEST_F(HostGroupTest, ScoutReplyBecomesStatesOperationsAndFailures) {
    FakeHost* alpha = addHost("alpha");
    addHost("beta");
    InstallType(Str("PLIB2")).setPath("/opt/lib"); // a second type in the same directory
    alpha->reply = "CREATE_FAILURE:PLIB\n"
                   "CREATE_FAILURE:PNONE\n"
                   "CREATE_FAILURE:PLIB2\n"
                   "PUSHED:beta:PALL\n"
                   "GETFROM:alpha:PBIN\n" +
                   dfLine("/opt/bin", 5000) +
                   "\n"
                   "GETFROM:alpha:PDB\n"
                   "DF_DATA#garbage\n"
                   "NOSUCH:PCLI\n"
                   "INSTALLED:PCLI"; // the last line has no line end
    hostGroups.entries[0].processScoutInfo(*alpha, alpha->scoutForInstall());

    EXPECT_EQ(failuresText(), "The following problems were encountered:\n"
                              " Host alpha:\n"
                              "  The following directories do not exist:\n"
                              "   (select ``create if missing'' option to override)\n"
                              "    /opt/lib\n"
                              "    /opt/none\n"
                              "  The filesystem behind `/opt/db' could not be determined.\n");
    EXPECT_EQ(loggedCount("path added to existing messsage."), 1);
    EXPECT_EQ(loggedCount("/opt/lib already on failure list."), 1);

    EXPECT_EQ(queue(),
              (Names{"installed alpha PALL", "push alpha PBIN",
                     "rm alpha PBIN /opt/bin/KRX_PBIN /opt/db/KRX_PDB", "installed alpha PCLI"}));
    EXPECT_EQ(str(hostGroups.ops[0].from), "beta");
    EXPECT_EQ(str(hostGroups.ops[1].fsInfo.clientPath), "/opt/bin");
    EXPECT_EQ(indices(0), (std::vector<int>{0, 1, 2, 3}));

    struct Expected {
        const char* type;
        FSState state;
    };
    for (const Expected& e :
         {Expected{"PLIB", FS_FAILED}, Expected{"PNONE", FS_FAILED}, Expected{"PALL", FS_INSTALLED},
          Expected{"PBIN", FS_PUSH}, Expected{"PDB", FS_FAILED}, Expected{"PCLI", FS_INSTALLED}}) {
        SCOPED_TRACE(e.type);
        EXPECT_EQ(alpha->getState(type(e.type)), e.state);
    }
    // The garbled record is read as a line of its own and names no install type.
    EXPECT_EQ(loggedCount("Bad install type "), 1);
}

TEST_F(HostGroupTest, MissingDiskRecordNeverTakesTheNextTypesRecord) {
    FakeHost* alpha = addHost("alpha");
    alpha->reply = "GETFROM:alpha:PBIN\n"
                   "GETFROM:alpha:PDB\n" +
                   dfLine("/opt/db", 5000) + "\n";
    hostGroups.entries[0].processScoutInfo(*alpha, alpha->scoutForInstall());

    EXPECT_EQ(alpha->getState(type("PBIN")), FS_FAILED);
    EXPECT_TRUE(failed("  The filesystem behind `/opt/bin' could not be determined.\n"));
    EXPECT_EQ(alpha->getState(type("PDB")), FS_PUSH);
    EXPECT_EQ(queue(),
              (Names{"rm alpha PBIN /opt/bin/KRX_PBIN /opt/db/KRX_PDB", "push alpha PDB"}));
}

TEST_F(HostGroupTest, PushThatDoesNotFitIsDroppedButItsClaimIsStillRemoved) {
    FakeHost* alpha = addHost("alpha");
    alpha->reply = "GETFROM:alpha:PBIN\n" + dfLine("/opt/bin", 99) + "\n";
    hostGroups.entries[0].processScoutInfo(*alpha, alpha->scoutForInstall());

    EXPECT_EQ(alpha->getState(type("PBIN")), FS_FAILED);
    EXPECT_TRUE(
        failed("  There is not enough disk space for the Binaries portion on alpha:/opt/bin.\n"
               "  It needs 100 KB; 99 KB are free on that filesystem.\n"));
    EXPECT_EQ(queue(), (Names{"rm alpha PBIN /opt/bin/KRX_PBIN"}));
}

TEST_F(HostGroupTest, ReadOnlyLocationsAreInheritedFromTheClaimingHostOrFail) {
    FakeHost* alpha = addHost("alpha");
    FakeHost* beta = addHost("beta");
    alpha->reply = "READONLY:PBIN\nREADONLY:PDB\nREADONLY:PALL\n";
    alpha->files["/opt/bin/KRX_PBIN"] = "GETFROM:beta\n";
    alpha->files["/opt/db/KRX_PDB"] = "GETFROM:beta\n";
    hostGroups.figureOutWhatToDo();

    EXPECT_EQ(alpha->getState(type("PBIN")), FS_GETFROM);
    EXPECT_EQ(queue(), (Names{"getfrom alpha PBIN"}));
    EXPECT_EQ(str(hostGroups.ops[0].from), "beta");
    EXPECT_EQ(str(hostGroups.ops[0].arch), "independent");
    EXPECT_EQ(indices(0), (std::vector<int>{0}));

    EXPECT_EQ(alpha->getState(type("PDB")), FS_FAILED);
    EXPECT_EQ(alpha->getState(type("PALL")), FS_FAILED);
    EXPECT_EQ(failuresText(),
              "The following problems were encountered:\n"
              " Host alpha:\n"
              "  The Database can not be shared from beta because each host must have it's own "
              "unique copy.\n"
              "  The path `/opt/all' is read only.\n");
    EXPECT_EQ(beta->getState(type("PBIN")), FS_UNKNOWN);

    EXPECT_TRUE(logged("Milestone: Inspecting node alpha...\n"));
    EXPECT_TRUE(logged("Milestone: Inspecting node beta...\n"));
    EXPECT_TRUE(shown.empty()) << "milestones reach the debug log only in the server phase";
}

// A read-only location whose type has only the "%server" or "%client" form of the host's
// architecture is settled like any other (the push would find those packages): without a claim
// it fails with message 107 instead of dropping out of the plan silently.
TEST_F(HostGroupTest, ReadOnlyLocationOfAServerOrClientOnlyTypeFails) {
    struct Row {
        const char* host;
        const char* arch;
    } rows[] = {{"alpha", "linux%server"}, {"beta", "linux%client"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        emptyGroups();
        hostFailures.failures = Array<HostFailure>();
        std::string index = std::string(planIndexText()) + "KRX:id:PMAN:Manuals:both::::\n" +
                            "KRX:fp:PMAN:" + row.arch + ":man1/x.1:8:5\n";
        argInfo.platformIndex = OperationInfo(index.c_str(), Str("KRX"));
        InstallType(Str("PMAN")).setPath("/opt/man");
        FakeHost* host = addHost(row.host);
        host->reply = "READONLY:PMAN\n";
        hostGroups.figureOutWhatToDo();
        EXPECT_EQ(host->getState(type("PMAN")), FS_FAILED);
        EXPECT_EQ(failuresText(), std::string("The following problems were encountered:\n"
                                              " Host ") +
                                      row.host + ":\n  The path `/opt/man' is read only.\n");
        EXPECT_TRUE(queue().empty());
    }
}

// A read-only location holds nothing to inherit unless another host claimed it: this host's
// own claim is left from an earlier attempt, and text that is no claim (what a planted file
// may hold) never reaches the plan.
TEST_F(HostGroupTest, ReadOnlyLocationWithoutAnotherHostsClaimFails) {
    const char* claims[] = {"GETFROM:alpha\n", "GETFROM:alpha", "root:$6$secret:19000:0:::\n",
                            "GETFROM:be ta\n", "GETFROM:\n"};
    for (const char* claim : claims) {
        SCOPED_TRACE(claim);
        emptyGroups();
        hostFailures.failures = Array<HostFailure>();
        FakeHost* alpha = addHost("alpha");
        addHost("beta");
        alpha->reply = "READONLY:PBIN\n";
        alpha->files["/opt/bin/KRX_PBIN"] = claim;
        hostGroups.figureOutWhatToDo();
        EXPECT_EQ(alpha->getState(type("PBIN")), FS_FAILED);
        EXPECT_EQ(failuresText(), "The following problems were encountered:\n"
                                  " Host alpha:\n"
                                  "  The path `/opt/bin' is read only.\n");
        EXPECT_TRUE(queue().empty());
    }
    EXPECT_EQ(loggedCount("Stale claim of alpha on /opt/bin"), 2);
    EXPECT_FALSE(logged("secret"));
}

// On this machine a claim is read only from a regular file: a link there is not followed and
// a FIFO is not opened (its read would never end).
TEST_F(HostGroupTest, LocalClaimIsReadOnlyFromARegularFile) {
    char pattern[] = "/tmp/plan-claim.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string dir = pattern, claim = dir + "/KRX_PBIN", outside = dir + "/outside";
    { std::ofstream(outside) << "GETFROM:beta\n"; }
    struct Row {
        const char* what;
        std::function<int()> plant;
        FSState state;
    } rows[] = {
        {"regular file", [&] { return std::ofstream(claim) << "GETFROM:beta\n" ? 0 : -1; },
         FS_GETFROM},
        {"link", [&] { return symlink(outside.c_str(), claim.c_str()); }, FS_FAILED},
        {"fifo", [&] { return mkfifo(claim.c_str(), 0600); }, FS_FAILED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        emptyGroups();
        hostFailures.failures = Array<HostFailure>();
        std::remove(claim.c_str());
        ASSERT_EQ(0, row.plant());
        InstallType(Str("PBIN")).setPath(Str(dir.c_str()));
        FakeHost* self = addHost(localName().chars());
        addHost("beta");
        self->reply = "READONLY:PBIN\n";
        self->files[claim] = "GETFROM:beta\n"; // what a read would find
        hostGroups.figureOutWhatToDo();
        EXPECT_EQ(self->getState(type("PBIN")), row.state);
    }
    std::remove(claim.c_str());
    std::remove(outside.c_str());
    rmdir(dir.c_str());
}

// A reply line counts only for a type the scout asked about, once.
TEST_F(HostGroupTest, ReplyLinesCountOnlyForTypesAskedAboutAndOnce) {
    FakeHost* alpha = addHost("alpha");
    alpha->reply = "INSTALLED:PBIN\n"
                   "PUSHED:beta:PBIN\n"
                   "GETFROM:alpha:PBIN\n" +
                   dfLine("/elsewhere", 5000) + "\n" + "GETFROM:alpha:PDB\n" +
                   dfLine("/opt/db", 5000) + "\n" + "PUSHED:be$ta:PCLI\n" + "READONLY:PALL\n";
    Str reply = alpha->scoutForInstall();
    Array<int> asked; // PALL was not asked about
    for (int i = 0; i < alpha->scoutSelected.length(); ++i)
        if (alpha->scoutSelected[i] != type("PALL").myId())
            asked.put(alpha->scoutSelected[i]);
    alpha->scoutSelected = asked;
    hostGroups.entries[0].processScoutInfo(*alpha, reply);

    EXPECT_EQ(queue(),
              (Names{"installed alpha PBIN", "push alpha PDB", "rm alpha PDB /opt/db/KRX_PDB"}));
    EXPECT_EQ(str(hostGroups.ops[1].fsInfo.clientPath), "/opt/db");
    EXPECT_EQ(alpha->getState(type("PBIN")), FS_INSTALLED);
    EXPECT_EQ(alpha->getState(type("PCLI")), FS_UNKNOWN);
    EXPECT_EQ(alpha->getState(type("PALL")), FS_UNKNOWN);
    EXPECT_EQ(loggedCount("Ignoring the line: a type already answered"), 2);
    EXPECT_EQ(loggedCount("Ignoring the line: no host name"), 1);
    EXPECT_EQ(loggedCount("Ignoring the line: a type the scout did not ask about"), 1);
}

TEST_F(HostGroupTest, InheritingFromAnotherHost) {
    addHost("alpha", "linux");
    addHost("beta", "linux");
    addHost("gamma", "sparc");
    struct Case {
        const char* other;
        const char* type;
        FSState state;
        const char* failure; // empty: a get-from is queued into the class `entry`
        int entry;
    };
    const Case cases[] = {
        {"nobody", "PBIN", FS_FAILED,
         "  The Binaries can not be shared from nobody because the host is not known about.\n", 0},
        {"beta", "PDB", FS_FAILED,
         "  The Database can not be shared from beta because each host must have it's own unique "
         "copy.\n",
         0},
        {"gamma", "PLIB", FS_FAILED,
         "  The Libraries can not be shared from gamma because their architectures differ.\n", 0},
        {"beta", "PNONE", FS_FAILED,
         "  The Nothing can not be shared from beta because the description for this operation "
         "could not be found.\n",
         0},
        {"beta", "PLIB", FS_GETFROM, "", 1},
        {"beta", "PBIN", FS_GETFROM, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.other) + " " + c.type);
        hostFailures.failures = Array<HostFailure>();
        hostGroups.ops = Array<InstallOperation>();
        for (int e = 0; e < hostGroups.entries.length(); ++e)
            hostGroups.entries[e].opIndices = Array<int>();
        InstallHost& alpha = *hostGroups.getHost(Str("alpha"));

        hostGroups.addGetFrom(Str(c.other), alpha, type(c.type));
        EXPECT_EQ(alpha.getState(type(c.type)), c.state);
        if (*c.failure) {
            EXPECT_EQ(failuresText(), std::string("The following problems were encountered:\n"
                                                  " Host alpha:\n") +
                                          c.failure);
            EXPECT_TRUE(queue().empty());
        } else {
            EXPECT_EQ(failuresText(), "");
            EXPECT_EQ(queue(), (Names{std::string("getfrom alpha ") + c.type}));
            EXPECT_EQ(indices(c.entry), (std::vector<int>{0}));
            EXPECT_EQ(str(hostGroups.ops[0].arch), str(hostGroups.entries[c.entry].name));
        }
    }
    EXPECT_EQ(loggedCount("don't know about host: nobody"), 1);
}

TEST_F(HostGroupTest, MultiplexingLetsOnePushServeSeveralHosts) {
    struct Case {
        const char* setting; // null: not defined
        std::vector<std::string> queued;
    };
    const std::vector<std::string> both = {"push alpha PBIN", "push beta PBIN"};
    const Case cases[] = {
        {"yes", {"push alpha PBIN beta"}},
        {"1", {"push alpha PBIN beta"}},
        {"no", both},
        {"No", both},
        {nullptr, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(undefined)");
        argInfo.config = Configuration(hostTestConfig());
        if (c.setting)
            argInfo.config.addData(
                (std::string("generic Multiplex\n") + c.setting + "\n%%\n").c_str());
        resetMultiplexSetting();
        emptyGroups();
        addHost("alpha");
        addHost("beta");
        for (const char* host : {"alpha", "beta"}) {
            // One file system: alpha's /export, which beta mounts too.
            FileSystemInfo fsi;
            fsi.server = "alpha";
            fsi.client = host;
            fsi.serverPath = "/export/bin";
            fsi.clientPath = "/opt/bin";
            fsi.serverMountedOn = "/export";
            fsi.kbytesFree = 1000;
            InstallOperation push;
            push.opDoFilePack(type("PBIN"), fsi, Str("linux"), Str());
            hostGroups.putOp(push);
        }
        EXPECT_EQ(queue(), c.queued);
    }
    EXPECT_EQ(loggedCount("piggybacked push to beta onto push to alpha"), 2);
}

TEST_F(HostGroupTest, MultiplexingFoldsOnlyPushesIntoOneDirectoryOfOneFileSystem) {
    argInfo.config.addData("generic Multiplex\nyes\n%%\n");
    addHost("alpha");
    addHost("beta");
    addHost("gamma");
    struct Push {
        const char *host, *type, *server, *serverPath;
    } pushes[] = {
        {"alpha", "PBIN", "alpha", "/opt/bin"}, // alpha's own disk
        {"beta", "PBIN", "beta", "/opt/bin"},   // the same path on beta's own disk: its own push
        {"gamma", "PBIN", "alpha", "/opt/bin"}, // alpha's directory, mounted on gamma
        {"alpha", "PALL", "alpha", "/opt/bin"}, // another package: its own push
    };
    for (const Push& p : pushes) {
        FileSystemInfo fsi;
        fsi.server = p.server;
        fsi.client = p.host;
        fsi.serverPath = p.serverPath;
        fsi.clientPath = "/opt/bin";
        fsi.serverMountedOn = "/opt";
        fsi.kbytesFree = 100000;
        InstallOperation push;
        push.opDoFilePack(type(p.type), fsi, Str("linux"), Str());
        hostGroups.putOp(push);
    }
    EXPECT_EQ(queue(), (Names{"push alpha PBIN gamma", "push beta PBIN", "push alpha PALL"}));
    ASSERT_EQ(hostGroups.ops[0].sharedTypes.length(), 1);
    EXPECT_EQ(hostGroups.ops[0].sharedTypes[0], type("PBIN").myId());

    hostGroups.doToDo();
    EXPECT_EQ(hostEvents(), (Names{"push alpha PBIN +gamma", "push beta PBIN", "push alpha PALL"}));
}

// Two types on one package in one directory of a file system with room for the package once:
// folded, the second push is unpacked by the first and takes nothing of the budget, which
// still holds the first one's kilobytes for a third package. Not folded, each push is an
// unpack of its own and the second does not fit. Where pushes that do not fit are attempted
// anyway, a folded one is warned about as sharing the unpack.
TEST_F(HostGroupTest, APushFoldedIntoAQueuedOneTakesNoDiskSpaceOfItsOwn) {
    argInfo.platformIndex = OperationInfo("KRX:description:Shared package\n"
                                          "KRX:id:PMAN:Manual pages:server::::\n"
                                          "KRX:id:PDOC:Documents:server::::\n"
                                          "KRX:id:PEXTRA:Extras:server::::\n"
                                          "KRX:fp:PMAN:generic::1500:5\n"
                                          "KRX:fp:PDOC:generic::1500:5\n"
                                          "KRX:fp:PEXTRA:generic::600:8\n",
                                          Str("KRX"));
    for (const char* name : {"PMAN", "PDOC", "PEXTRA"})
        InstallType(Str(name)).setPath("/opt/doc");
    const std::string after1500 = "after the 1500 KB of the portions already planned there.\n";
    const std::string dropped = "  There is not enough disk space for the ";
    const std::string attempted =
        "  The transfer will be attempted anyway, but there is is not enough disk space for the ";
    struct Case {
        const char* multiplex;
        const char* ignoreFree;
        long long free; // kilobytes free on the file system
        FSState docState, extraState;
        std::string failures;
        std::vector<std::string> queued;
    };
    const std::string removals = "rm alpha PMAN /opt/doc/KRX_PMAN /opt/doc/KRX_PDOC "
                                 "/opt/doc/KRX_PEXTRA";
    const Case cases[] = {
        {"yes",
         "NO",
         2040,
         FS_PUSH,
         FS_FAILED,
         dropped +
             "Extras portion on alpha:/opt/doc.\n  It needs 600 KB; 540 KB are free on "
             "that filesystem " +
             after1500,
         {"push alpha PMAN alpha", removals}},
        {"no",
         "NO",
         2040,
         FS_FAILED,
         FS_FAILED,
         dropped + "Documents portion on alpha:/opt/doc.\n  It needs 1500 KB; 540 KB are free " +
             "on that filesystem " + after1500 + dropped +
             "Extras portion on alpha:/opt/doc.\n  It needs 600 KB; 540 KB are free on that "
             "filesystem " +
             after1500,
         {"push alpha PMAN", removals}},
        {"yes",
         "YES",
         1000,
         FS_PUSH,
         FS_PUSH,
         attempted + "Manual pages portion on alpha:/opt/doc.\n  It needs 1500 KB; 1000 KB are " +
             "free on that filesystem.\n" + attempted +
             "Documents portion on alpha:/opt/doc.\n  It is unpacked with a portion already " +
             "planned there; 0 KB are free on that filesystem " + after1500 + attempted +
             "Extras portion on alpha:/opt/doc.\n  It needs 600 KB; 0 KB are free on that " +
             "filesystem " + after1500,
         {"push alpha PMAN alpha", removals, "push alpha PEXTRA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Multiplex ") + c.multiplex + ", IgnoreFree " + c.ignoreFree);
        argInfo.config = Configuration(hostTestConfig());
        argInfo.config.addData((std::string("generic IgnoreFree\n") + c.ignoreFree +
                                "\n%%\ngeneric Multiplex\n" + c.multiplex + "\n%%\n")
                                   .c_str());
        resetMultiplexSetting();
        emptyGroups();
        hostFailures.failures = Array<HostFailure>();
        FakeHost* alpha = addHost("alpha");
        for (const char* name : {"PMAN", "PDOC", "PEXTRA"})
            alpha->reply +=
                std::string("GETFROM:alpha:") + name + "\n" + dfLine("/opt/doc", c.free) + "\n";
        hostGroups.entries[0].processScoutInfo(*alpha, alpha->scoutForInstall());

        EXPECT_EQ(failuresText(), "The following problems were encountered:\n"
                                  " Host alpha:\n" +
                                      c.failures);
        EXPECT_EQ(queue(), c.queued);
        EXPECT_EQ(alpha->getState(type("PMAN")), FS_PUSH);
        EXPECT_EQ(alpha->getState(type("PDOC")), c.docState);
        EXPECT_EQ(alpha->getState(type("PEXTRA")), c.extraState);
    }
}

TEST_F(HostGroupTest, MultiplexSettingIsReadOncePerProcess) {
    argInfo.config.addData("generic Multiplex\nyes\n%%\n");
    addHost("alpha");
    InstallOperation removal;
    removal.opRmFile(type("PBIN"), Str("/x"), Str("alpha"));
    hostGroups.putOp(removal);

    argInfo.config.addData("generic Multiplex\nno\n%%\n");
    FileSystemInfo fsi;
    fsi.server = fsi.client = "alpha";
    fsi.clientPath = "/opt/bin";
    fsi.kbytesFree = 1000;
    InstallOperation push;
    push.opDoFilePack(type("PBIN"), fsi, Str("linux"), Str());
    hostGroups.putOp(push);
    fsi.client = "beta";
    push.opDoFilePack(type("PBIN"), fsi, Str("linux"), Str());
    hostGroups.putOp(push);
    EXPECT_EQ(hostGroups.ops.length(), 2) << "still multiplexing after the setting changed";

    resetMultiplexSetting();
    hostGroups.putOp(push);
    EXPECT_EQ(hostGroups.ops.length(), 3);
}

TEST_F(HostGroupTest, OperationsAreFiledByTheirPackagesKind) {
    addHost("alpha", "linux");
    addHost("beta", "linux");
    InstallOperation op;

    op.opRmFile(type("PBIN"), Str("/opt/bin/KRX_PBIN"), Str("alpha"));
    hostGroups.putOp(op);
    op.opRmFile(type("PDB"), Str("/opt/db/KRX_PDB"), Str("beta"));
    hostGroups.putOp(op);
    op.opRmFile(type("PDB"), Str("/opt/db/KRX_PDB"), Str("alpha"));
    hostGroups.putOp(op);
    // The server's own variant "linux%server" lands in the linux class.
    op = InstallOperation();
    op.opAlreadyInstalled(type("PLIB"), Str(), Str("alpha"), Str("linux"));
    hostGroups.putOp(op);
    // A sparc package with no sparc host: nobody would run it.
    op = InstallOperation();
    op.opAlreadyInstalled(type("PLIB"), Str(), Str("gamma"), Str("sparc"));
    hostGroups.putOp(op);
    hostGroups.putOp(InstallOperation());

    EXPECT_EQ(queue(), (Names{"rm alpha PBIN /opt/bin/KRX_PBIN /opt/db/KRX_PDB",
                              "rm beta PDB /opt/db/KRX_PDB", "installed alpha PLIB"}));
    EXPECT_EQ(indices(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(indices(1), (std::vector<int>{2}));
    EXPECT_EQ(loggedCount("Trying to putOp a bogus op!!!"), 1);
}

} // namespace

TEST_F(HostGroupTest, PcHostIsPlannedWithoutScouting) {
    FakeHost* pc = new FakeHost("alpha", "linux");
    pc->pcComponent = 1;
    pc->reply = "INSTALLED:PBIN\n"; // never asked for
    hostGroups.addHost(pc);
    hostGroups.figureOutWhatToDo();

    EXPECT_TRUE(logged("PC INSTALL (AddHost): Setting hostType to linux\n"));
    EXPECT_TRUE(logged("Trying to communicate with -> alpha\n"));
    EXPECT_TRUE(logged("PC INSTALL TYPE PBIN,Binaries,/opt/bin,0\n"));
    EXPECT_EQ(queue(), (Names{"push alpha PBIN", "push alpha PLIB", "push alpha PDB",
                              "push alpha PCLI", "push alpha PALL"}));
    EXPECT_EQ(str(hostGroups.ops[0].fsInfo.clientPath), "/opt/bin");
    EXPECT_EQ(pc->getState(type("PBIN")), FS_PUSH);
    EXPECT_EQ(pc->getState(type("PNONE")), FS_FAILED);
}
