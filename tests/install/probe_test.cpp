// The built-in scripts run for real under /bin/sh in temporary trees: the scouting script
// probeForInstall (one case per answer), the disk records, the mkdir variants and the
// registration script SetAttrs with stand-in registry tools.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ConfigTestSupport.h"
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"

namespace {

// Writes text to path through a temporary stream, truncating any existing file; a failure to open
// is not reported, so tests see it only through the script's later behaviour.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Returns the whole file as one string, or an empty string when it cannot be opened, so a missing
// record compares unequal instead of failing loudly.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True only when stat succeeds and the entry is a directory; a missing path or a plain file both
// give false.
bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each test runs against a fresh configuration built from config_data, held in the global argInfo,
// plus a temporary tree for its files.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global configuration is kept and restored in TearDown, because tests such as the
        // CreatePaths one define values on it that must not leak into later tests.
        saved = argInfo.config;
        argInfo.config = Configuration(config_data);
    }
    void TearDown() override { argInfo.config = saved; }

    // The scout script as scouting lays it out: defaultPath, PFN, HN, the input lines piped
    // into probeForInstall; run on this machine for host HN.
    ShellRun scout(const std::string& inputLines, const char* hostName = "hosta",
                   const char* hostType = "linux-x86_64") {
        // The host is built here so that translate can choose the host-type variant of each @name@
        // template.
        InstallHost host(hostName, hostType, nullptr, ACCESS_DEFAULT);
        // For example, input "echo BIN /t/x EMPTY flag;" becomes
        // "@defaultPath@;PFN=kx_;HN=hosta;(\necho BIN /t/x EMPTY flag;\n) |@probeForInstall@", so
        // the subshell's output feeds probeForInstall one request per line.
        std::string script = std::string("@defaultPath@;PFN=kx_;HN=") + hostName + ";(\n" +
                             inputLines + "\n) |@probeForInstall@";
        Str text = argInfo.config.translate(&host, script.c_str());
        return runShell(text.chars());
    }

    Configuration saved;
    TempTree tree;
};

// Group 1 captures the location, which is absolute and free of '#'; it is followed by a non-empty
// field, a size tagged ":1k", and an absolute path.
const std::regex kDiskRecord("DF_DATA#(/[^#]*)#[^#]+#[0-9]+:1k#/.*");

TEST_F(ProbeTest, ClaimsANewDirectoryAndReportsItsDisk) {
    // Neither new nor new/deep exists yet, so probing has to create both levels itself.
    std::string rd = tree / "new/deep";
    // Each request gives the type name, the location, the architecture part (EMPTY in later tests
    // when there is none) and the file name checked for.
    ShellRun run = scout("echo BIN " + rd + " arch/sub .installed/kx_BIN;");
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    // Four CREATED lines, the claim, and the disk record of the new location.
    ASSERT_EQ(6u, lines.size()) << run.out;
    // The directories it made, deepest first: the location, then its architecture part.
    EXPECT_EQ("CREATED:BIN:" + rd, lines[0]);
    EXPECT_EQ("CREATED:BIN:" + tree / "new", lines[1]);
    EXPECT_EQ("CREATED:BIN:" + rd + "/arch/sub", lines[2]);
    EXPECT_EQ("CREATED:BIN:" + rd + "/arch", lines[3]);
    EXPECT_EQ("GETFROM:hosta:BIN", lines[4]) << run.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[5], m, kDiskRecord)) << run.out;
    EXPECT_EQ(rd + "/arch/sub", m[1]);
    // The claim file is named PFN plus the type and sits in the full location including its
    // architecture part; it records the claiming host.
    EXPECT_EQ("GETFROM:hosta\n", readFile(rd + "/arch/sub/kx_BIN"));
}

TEST_F(ProbeTest, OneStatusLinePerInputLineInOrder) {
    const std::string pushed = tree / "pushed", installed = tree / "installed",
                      theirs = tree / "theirs", mine = tree / "mine", file = tree / "afile",
                      blockedArch = tree / "blocked", claimDir = tree / "claimdir";
    // One directory per case; the -p lets the pushed tree get its .installed subdirectory in the
    // same call.
    ASSERT_EQ(0, runShell("mkdir -p " + pushed + "/a/.installed " + installed + " " + theirs + " " +
                          mine + " " + blockedArch + " " + claimDir + "/kx_CD")
                     .status);
    writeFile(pushed + "/a/flag", "x");
    writeFile(pushed + "/a/.installed/kx_LIB", "PUSHED:hostz:LIB\n");
    writeFile(installed + "/flag", "x");
    writeFile(theirs + "/kx_CAT", "GETFROM:hostb\n");
    writeFile(mine + "/kx_MAN", "GETFROM:hosta\n");
    writeFile(file, "not a directory");
    writeFile(blockedArch + "/arch", "a file where the architecture directory belongs");
    // FRC reuses the installed directory but asks for a file that does not exist, and another host
    // already holds its claim.
    writeFile(installed + "/kx_FRC", "GETFROM:hostb\n");

    ShellRun run = scout("echo LIB " + pushed + " a flag;\n" +        // marker file
                         "echo ETC " + installed + " EMPTY flag;\n" + // no marker
                         "echo CAT " + theirs + " EMPTY flag;\n" +    // another host's claim
                         "echo MAN " + mine + " EMPTY flag;\n" +      // our own claim
                         "echo RO " + file + " EMPTY flag;\n" +       // cannot create
                         "echo RA " + blockedArch + " arch flag;\n" + // arch part blocked
                         "echo CD " + claimDir + " EMPTY flag;\n" +   // claim unwritable
                         "echo FRC " + installed + " EMPTY NoWaYThiExistS;");
    std::istringstream out(run.out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(out, line))
        lines.push_back(line);
    // Nine lines from eight requests, because MAN, claimed by this host, is followed by its disk
    // record at index 4.
    ASSERT_EQ(9u, lines.size()) << run.out;
    EXPECT_EQ("PUSHED:hostz:LIB", lines[0]);
    EXPECT_EQ("INSTALLED:ETC", lines[1]);
    EXPECT_EQ("GETFROM:hostb:CAT", lines[2]);
    EXPECT_EQ("GETFROM:hosta:MAN", lines[3]);
    EXPECT_TRUE(std::regex_match(lines[4], kDiskRecord)) << lines[4];
    EXPECT_EQ("READONLY:RO", lines[5]);
    EXPECT_EQ("READONLY:RA", lines[6]);
    EXPECT_EQ("READONLY:CD", lines[7]);
    EXPECT_EQ("GETFROM:hostb:FRC", lines[8]); // forced: never installed, claim stays theirs
    // Claims already held, whether by another host or by this one, are left unchanged on disk.
    EXPECT_EQ("GETFROM:hostb\n", readFile(theirs + "/kx_CAT"));
    EXPECT_EQ("GETFROM:hosta\n", readFile(mine + "/kx_MAN"));
}

TEST_F(ProbeTest, CreatePathsZeroForbidsCreatingDirectories) {
    // The setting is defined on the generic type, which hosta's linux-x86_64 type evidently falls
    // back to here.
    argInfo.config.define("generic", "CreatePaths", "0");
    std::string rd = tree / "never";
    ShellRun run =
        scout("echo BIN " + rd + " EMPTY flag;\necho LIB " + tree.path() + " EMPTY flag;");
    std::istringstream out(run.out);
    std::string first, second;
    std::getline(out, first);
    std::getline(out, second);
    EXPECT_EQ("CREATE_FAILURE:BIN", first);
    EXPECT_EQ("GETFROM:hosta:LIB", second); // an existing directory is still claimed
    // The refusal leaves nothing behind: no partial directory is created.
    EXPECT_FALSE(isDirectory(rd));
}

TEST_F(ProbeTest, MkdirVariantsCreateEveryMissingParent) {
    // Each host type works in its own subtree, so directories made by one variant cannot satisfy
    // another's check.
    for (const char* type : {"generic", "hpux9", "hpux10"}) {
        SCOPED_TRACE(type);
        InstallHost host("hosta", type, nullptr, ACCESS_DEFAULT);
        Str mkdir = argInfo.config.translate(&host, "@mkdirCommand@");
        std::string base = tree / type;
        // The variant reads the target from MDIR; three missing levels test that every parent gets
        // created.
        ASSERT_EQ(0, runShell("MDIR=" + base + "/a/b/c\n" + mkdir.chars()).status);
        EXPECT_TRUE(isDirectory(base + "/a/b/c"));
        // A relative path, as the architecture part of a location is created.
        ASSERT_EQ(0, runShell("cd " + base + " && MDIR=x/y\n" + mkdir.chars()).status);
        EXPECT_TRUE(isDirectory(base + "/x/y"));
    }
}

TEST_F(ProbeTest, DiskRecordsOfThePlatformsWhoseDfThisMachineSpeaks) {
    for (const char* type : {"generic", "sunos4", "nextstep3-ix86", "osf-axp", "w32-ix86"}) {
        SCOPED_TRACE(type);
        InstallHost host("hosta", type, nullptr, ACCESS_DEFAULT);
        Str df = argInfo.config.translate(&host, "@dfSequence@");
        // The df sequence reads ADP and runs from inside the tree, so the record it prints must
        // name the tree itself.
        ShellRun run = runShell("cd " + tree.path() + " && ADP=" + tree.path() + "\n" + df.chars());
        std::smatch m;
        // Only the first output line is checked; when there is no newline, find returns npos and
        // substr takes all the output.
        std::string line = run.out.substr(0, run.out.find('\n'));
        ASSERT_TRUE(std::regex_match(line, m, kDiskRecord)) << run.out;
        EXPECT_EQ(tree.path(), m[1]);
    }
}

// Stand-ins for the registry tools: nsfind answers an object reference, objinvoke records
// its arguments and its standard input.
void installRegistryStandIns(const std::string& bin, const std::string& record) {
    ASSERT_EQ(0, runShell("mkdir -p " + bin).status);
    // nsfind echoes "OID-" plus its first argument, which is why the expected calls name
    // "OID-Installation" and "OID-NameRegistry".
    writeFile(bin + "/nsfind", "#!/bin/sh\necho \"OID-$1\"\n");
    // objinvoke appends an ARGS line for every call and, except for the three methods in the case,
    // also its standard input, which is how bodies such as _set_data reach the record.
    writeFile(bin + "/objinvoke",
              "#!/bin/sh\n{ echo \"ARGS:$*\"; case \"$2\" in _set_revision|_set_patches|"
              "set_values) ;; *) cat ;; esac; } >> " +
                  record + "\n");
    ASSERT_EQ(0, runShell("chmod +x " + bin + "/nsfind " + bin + "/objinvoke").status);
}

TEST_F(ProbeTest, SetAttrsRegistersThroughTheRegistryTools) {
    // BIN's location holds bin/ with the tools, as Env puts $BINDIR/bin on the path.
    InstallType bin(Str("BIN"));
    bin.setPath((tree / "kestal").c_str());
    std::string record = tree / "record";
    installRegistryStandIns(tree / "kestal/bin", record);

    for (const char* type : {"linux-x86_64", "esix4"}) {
        SCOPED_TRACE(type);
        // The record is appended to, so it is removed for each host type; otherwise the second
        // pass could match the first pass's calls.
        std::remove(record.c_str());
        InstallHost host("server1", type, nullptr, ACCESS_DEFAULT);
        Str script = argInfo.config.translate(&host, "@SetAttrs@");
        script.gsub("%Catalog%", "KRX:revision:3.2.1");
        script.gsub("%Locations%", "{ 0 }");
        script.gsub("%revision%", "3.2.1");
        script.gsub("%number_patch_aliases%", "0");
        script.gsub("%patch_aliases%", "");
        // The expected _set_data body below shows each line's leading X dropped: X1 becomes 1, X%%
        // stays %% without the X, and a lone X becomes an empty line.
        script.gsub("%Variables%", "generic A\nX1\nX%%\nX");
        ShellRun run = runShell(script.chars());
        EXPECT_EQ("Finished registering install information.\n", run.out);

        std::string calls = readFile(record);
        EXPECT_NE(std::string::npos, calls.find("ARGS:OID-Installation _set_revision \"3.2.1\"\n"));
        EXPECT_NE(std::string::npos, calls.find("ARGS:OID-Installation _set_patches {0}\n"));
        EXPECT_NE(std::string::npos, calls.find("ARGS:OID-Installation _set_data\n{\"\n"
                                                "generic A\n1\n%%\n\n\"}\n"));
        EXPECT_NE(std::string::npos, calls.find("_set_catalog\n\"KRX:revision:3.2.1\"\n"));
        EXPECT_NE(std::string::npos, calls.find("_set_locations\n{ 0 }\n"));
        // For esix4 the media entry names cdrom instead of the host type.
        bool esix = std::string(type) == "esix4";
        EXPECT_NE(std::string::npos, calls.find(std::string("_set_media\n{ \"") +
                                                (esix ? "cdrom" : type) + "\" \"server1\" "))
            << calls;
        // The NameRegistry set_values registration must appear for linux-x86_64 and must be absent
        // for esix4, so the comparison is true exactly when esix is.
        EXPECT_EQ(esix, calls.find("ARGS:OID-NameRegistry set_values \"distinguished\" { 1 { "
                                   "OID-Installation \"Installation\" {{ "
                                   "KRX_Types::_sequence_string_StringList } { 0  }}}}\n") ==
                            std::string::npos)
            << calls;
    }
}

} // namespace
