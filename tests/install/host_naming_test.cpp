// host_naming_test.cpp: the names scouting, planning and pushing share: the probe prefix, the
// file that means "installed", the location paths and the host's configured commands.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/OperationInfo.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

#include <string>

namespace {

std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

// Saves argInfo's configuration and phase and restores them, along with the three indexes and the
// probe prefix, because every test changes these run-wide values.
class HostNamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig = argInfo.config;
        savedPhase = argInfo.phase;
        argInfo.config = Configuration(config_data);
        argInfo.phase = PHASE_SERVER;
        // An empty prefix makes probeFile work it out afresh.
        argInfo.probeFilePrefix = "";
        // Platform index with tag "KX": type NMPIF has a package for linux-x86_64 naming the file
        // bin/kestald, and NMNOPIF has one whose file field is empty.
        argInfo.platformIndex = OperationInfo("KX:fp:NMPIF:linux-x86_64:bin/kestald:1:1\n"
                                              "KX:fp:NMNOPIF:linux-x86_64::1:2\n",
                                              Str("KX"));
    }
    void TearDown() override {
        argInfo.config = savedConfig;
        argInfo.phase = savedPhase;
        argInfo.probeFilePrefix = "";
        argInfo.platformIndex = OperationInfo();
        argInfo.productIndex = OperationInfo();
        argInfo.patchIndex = OperationInfo();
    }

    // Every test names its own types: the table is the run's and only grows.
    static InstallType makeType(const char* name, const char* path, const char* add,
                                const char* chain = "") {
        // Fills the seven fields as name, "label", "both", the architecture part, two empty fields
        // and the chain name; setPath is called only for a non-empty path.
        InstallType type{Str(name)};
        Str fields[7] = {name, "label", "both", add, "", "", chain};
        type.init(fields);
        if (*path)
            type.setPath(path);
        return type;
    }

    // The host's type is linux-x86_64, the architecture the platform index lines name.
    InstallHost host{"hosta", "linux-x86_64", nullptr, ACCESS_DEFAULT};
    LogCapture log;
    Configuration savedConfig;
    Phase savedPhase = PHASE_NONE;
};

TEST_F(HostNamingTest, ProbePrefixByPhaseComputedOnceWhenKnown) {
    argInfo.productIndex = OperationInfo("PR:id:NMX:label:both::::\n", Str("PR"));
    argInfo.patchIndex = OperationInfo("PT:id:NMY:label:both::::\n", Str("PT"));
    struct Row {
        Phase phase;
        const char* want;
    } rows[] = {
        {PHASE_SERVER, "KX_"},
        {PHASE_CLIENT, "KX_"},
        {PHASE_PRODUCT, "PR_"},
        {PHASE_PATCH, "pa_PT_"},
    };
    // Server and client phases take the platform tag ("KX_"), product the product tag ("PR_"),
    // patch "pa_" and the patch tag; the prefix is cleared before each row, so each row logs
    // exactly once for its two calls.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phase);
        argInfo.phase = row.phase;
        argInfo.probeFilePrefix = "";
        log.clear();
        EXPECT_EQ(row.want, str(host.probeFile()));
        EXPECT_EQ(row.want, str(host.probeFile()));
        EXPECT_EQ(1, log.count("Probe file is: ")) << "the second call uses the cache";
        EXPECT_EQ(1, log.count(std::string("Probe file is: ") + row.want + "\n"));
    }
}

TEST_F(HostNamingTest, BogusPhaseGivesAnEmptyPrefixThatIsNotRemembered) {
    // An unknown phase gives an empty prefix that is not cached, so both calls log.
    argInfo.phase = PHASE_NONE;
    EXPECT_EQ("", str(host.probeFile()));
    EXPECT_EQ("", str(host.probeFile()));
    EXPECT_EQ(2, log.count("Bogus install phase for probeFile()\n"));
    EXPECT_EQ(2, log.count("Probe file is: \n"));
    // With path "/o" and an empty prefix the result is "/o/NMPLAIN"; substr(3) drops "/o/" and
    // leaves the bare name.
    EXPECT_EQ("NMPLAIN", str(host.probeFileWithPath(makeType("NMPLAIN", "/o", ""))).substr(3));
}

TEST_F(HostNamingTest, InstalledFileIsTheIndexFileOrTheMarker) {
    // A package that names a file is the file to check; with an empty file field the marker
    // ".installed/" plus prefix and type name is used instead.
    EXPECT_EQ("bin/kestald", str(host.fileThereIfInstalled(InstallType(Str("NMPIF")))));
    EXPECT_EQ(".installed/KX_NMNOPIF", str(host.fileThereIfInstalled(InstallType(Str("NMNOPIF")))));
    // No file package for this host's type at all: the marker too.
    InstallHost other("hostb", "solaris2", nullptr, ACCESS_DEFAULT);
    EXPECT_EQ(".installed/KX_NMPIF", str(other.fileThereIfInstalled(InstallType(Str("NMPIF")))));
}

TEST_F(HostNamingTest, LocationPaths) {
    // NmArch is defined as sparc, so "@NmArch@/lib" becomes "sparc/lib".
    argInfo.config.define("generic", "NmArch", "sparc");
    struct Row {
        const char* why;
        const char* name;
        const char* path;
        const char* add;
        const char* slash; // archPath with '/'
        const char* pair;  // archPathPair
        const char* claim; // probeFileWithPath
    } rows[] = {
        {"path and architecture part", "NMBOTH", "/opt/k", "@NmArch@/lib", "/opt/k/sparc/lib",
         "/opt/k sparc/lib ", "/opt/k/sparc/lib/KX_NMBOTH"},
        {"architecture part substitutes to nothing", "NMEMPTYADD", "/opt/k", "@NmNothing@",
         "/opt/k", "/opt/k ", "/opt/k/KX_NMEMPTYADD"},
        {"no architecture part", "NMNOADD", "/usr/k", "", "/usr/k", "/usr/k ", "/usr/k/KX_NMNOADD"},
        {"no path", "NMNOPATH", "", "sparc", "", " ", "/KX_NMNOPATH"},
        {"a path ending in a blank keeps one blank", "NMBLANK", "/a ", "", "/a ", "/a ",
         "/a /KX_NMBLANK"},
    };
    // Trace of the first row: "/opt/k" + "/" + "sparc/lib" gives "/opt/k/sparc/lib"; archPathPair
    // joins the two parts with a blank and ends with one; an architecture part that substitutes to
    // nothing adds no separator, and no path gives an empty result whatever the architecture part.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        InstallType type = makeType(row.name, row.path, row.add);
        log.clear();
        EXPECT_EQ(row.slash, str(host.archPath(type, '/')));
        // The log must start with "In archPath -> " followed by the raw path as set.
        EXPECT_EQ(0u, log.text().find(std::string("In archPath -> ") + row.path + "\n"));
        EXPECT_EQ(row.pair, str(host.archPathPair(type)));
        EXPECT_EQ(row.claim, str(host.probeFileWithPath(type)));
    }
}

TEST_F(HostNamingTest, ProductPhaseChainLoopStopsWithoutAPath) {
    // In the product phase NMLOOPA chains to NMLOOPB and back, neither has a path, so the walk
    // detects the loop once and gives an empty path.
    argInfo.phase = PHASE_PRODUCT;
    argInfo.productIndex = OperationInfo("PR:id:NMZ:label:both::::\n", Str("PR"));
    InstallType a = makeType("NMLOOPA", "", "", "NMLOOPB");
    makeType("NMLOOPB", "", "", "NMLOOPA");
    EXPECT_EQ("", str(host.archPath(a, '/')));
    EXPECT_EQ(1, log.count("chainPath chain loop detected...\n"));
    // A type that nothing chains to ends the walk at once.
    log.clear();
    EXPECT_EQ("", str(host.archPath(makeType("NMLONE", "", ""), '/')));
    EXPECT_EQ(0, log.count("chainPath"));
}

TEST_F(HostNamingTest, ConfiguredCommandsForTheHostsType) {
    InstallHost aix("hostc", "aix4-r1", nullptr, ACCESS_DEFAULT);
    // The tar command follows the host type: aix4-r1 gets different tar flags from linux-x86_64,
    // and the df script differs too.
    EXPECT_EQ("/bin/dd obs=20b | /bin/tar -xbf 20 -", str(host.tarExtractCommand()));
    EXPECT_EQ("/bin/dd obs=20b | /bin/tar -x -b20 -f-", str(aix.tarExtractCommand()));
    EXPECT_EQ(0, str(host.dfScriptSequence()).find("RWD=`/bin/pwd`;echo `df -k . | tail +2`"));
    EXPECT_NE(std::string::npos, str(aix.dfScriptSequence()).find("$c:1k#$g"));
}

} // namespace
