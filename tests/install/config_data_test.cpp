// The built-in configuration text and config/linux.cfg: their entries, the identity table
// matched with Regex, and the commands run for real on this machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <vector>

#include "ConfigTestSupport.h"
#include "foundation/Regex.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"

namespace {

// Absolute path to the checked-in config/linux.cfg, built from the SVRINST_SOURCE_DIR macro, so
// the Linux tests find the file whatever directory the test binary runs from.
const std::string kLinuxCfg = std::string(SVRINST_SOURCE_DIR) + "/config/linux.cfg";

// Looks up only the entry for exactly this type. When locate finds none, the generic entry it
// reports through genericIndex is ignored and "<absent>" is returned. A missing entry therefore
// never equals an expected value, not even "", and a type with no entry of its own does not fall
// back to the generic value.
Str valueOf(const Configuration& config, const char* type, const char* key) {
    int index, genericIndex;
    if (!config.locate(type, key, index, genericIndex))
        return Str("<absent>");
    return config.items[index].value;
}

// Splits on '\n' and always keeps the piece after the last newline. "a\nb" gives two lines, ""
// gives one empty line, and a value ending in '\n' gets a final empty line. The line counts
// expected below depend on this.
std::vector<std::string> linesOf(const Str& value) {
    std::vector<std::string> lines;
    std::string text(value.chars(), static_cast<size_t>(value.length()));
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The interpreter type whose identity line first finds a non-empty match, or "".
std::string identify(const Str& identity, const char* unameOutput) {
    // Each table line has the form type=pattern. The split is at the first '=', so a pattern may
    // itself hold '='. Lines without '=' are skipped. The first matching line in table order wins,
    // so a line can hide any later line whose pattern also matches.
    for (const std::string& line : linesOf(identity)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        Regex expression(line.substr(eq + 1).c_str());
        int length = 0;
        int at = expression.search(unameOutput, static_cast<int>(std::strlen(unameOutput)), length);
        // A match must also be non-empty. A pattern that matches a zero-length span somewhere does
        // not identify the machine.
        if (at >= 0 && length > 0)
            return line.substr(0, eq);
    }
    return "";
}

// The uname() call serves only as a check that the system can answer. The text compared is the
// first line of `uname -a` run through the shell, and "" on failure lets the caller's assertion
// stop the test.
std::string thisMachinesUname() {
    struct utsname names;
    if (uname(&names) != 0)
        return "";
    ShellRun run = runShell("uname -a");
    // With no newline in the output, find returns npos and substr keeps the whole text.
    return run.out.substr(0, run.out.find('\n'));
}

class ConfigDataTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each TEST_F, so every test parses the built-in
    // text afresh and no test sees another's changes.
    Configuration builtIn{config_data};
};

// Line counts come from linesOf, so a one-line value with no newline counts as 1. Parsing drops
// lines that start with '#', so no stored line may begin with it. Only column 0 is checked,
// because an indented '#' is kept as text.
TEST_F(ConfigDataTest, EntriesKeepTheirLinesAndNoComments) {
    const struct {
        const char* type;
        const char* key;
        size_t lines;
    } rows[] = {
        {"generic", "identity", 28},   {"generic", "probeForInstall", 233},
        {"generic", "SetAttrs", 30},   {"esix4", "SetAttrs", 28},
        {"generic", "uname", 1},       {"generic", "defaultPath", 1},
        {"hpux10", "mkdirCommand", 1}, {"w32-ix86", "dfSequence", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.key);
        std::vector<std::string> lines = linesOf(valueOf(builtIn, row.type, row.key));
        EXPECT_EQ(row.lines, lines.size());
        for (const std::string& line : lines)
            EXPECT_FALSE(!line.empty() && line[0] == '#') << line;
    }
}

// Values are compared exactly. The generic gzip row expects an entry that exists with an empty
// value, which differs from "<absent>". The generic FPPrefix row keeps its trailing blank.
TEST_F(ConfigDataTest, ValuesTheOtherPartsRelyOn) {
    const struct {
        const char* type;
        const char* key;
        const char* want;
    } rows[] = {
        {"generic", "uname", "cat /etc/.relid || uname -a || /usr/bin/hostinfo || echo FAILED"},
        {"generic", "defaultPath", "PATH=\"/bin:/usr/bin:/usr/ucb:$PATH\"; umask 022"},
        {"generic", "gzip", ""},
        {"generic", "IgnoreFree", "NO"},
        {"generic", "TransferLog", "@TmpDir@/kestal.transfer.log"},
        {"generic", "FPPrefix",
         "unix_platform_prefix win95_platform_prefix nt_platform_prefix netware_platform_prefix "
         "dos_platform_prefix win_platform_prefix os2_platform_prefix "},
        {"w32-ix86", "FPPrefix", "nt_platform_prefix"},
        {"windows", "FilePackPathPrefix", "windows_platform_prefix"},
        {"u6000_svr4mp", "unpackOptions", "-u -F"},
        {"generic", "tarExtractCommand", "/bin/dd obs=20b | /bin/tar -xbf 20 -"},
        {"sequent", "tarExtractCommand", "/bin/dd obs=20b | /bin/tar -xfb - 20"},
        {"generic", "CannedRN", "2099999999"},
        {"generic", "Shell", "/bin/sh"},
        {"w32-ix86", "Shell", "sh"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.key);
        EXPECT_EQ(valueOf(builtIn, row.type, row.key), row.want);
    }
    // Index 13 is the fourteenth table line. Its pattern ends in a blank that is part of the
    // regex, so the sysv4-m88k uname sample in the next test ends with a blank too.
    std::vector<std::string> identity = linesOf(valueOf(builtIn, "generic", "identity"));
    EXPECT_EQ("sysv4-m88k=^.* m88k ", identity[13]);
}

struct IdentityRow {
    const char* uname;
    const char* want;
};

TEST_F(ConfigDataTest, IdentityTableNamesPlatformsInOrder) {
    const IdentityRow rows[] = {
        {"SunOS sparky 5.5 Generic_103093-06 i86pc i386 i86pc", "solaris2-ix86"},
        {"SunOS sparky 5.5.1 Generic_103640-08 i86pc i386 i86pc", "solaris2"},
        {"SunOS sparky 5.6 Generic_105181-05 sun4u sparc SUNW,Ultra-1", "solaris2"},
        {"SunOS oldsun 4.1.3_U1 2 sun4m", "sunos4"},
        {"IRIX indy 6.2 03131015 IP22", "mips-irix5"},
        {"IRIX indy 5.3 11091812 IP22 mips", "mips-irix5"},
        {"AIX dolphin 2 3 000123456700", "aix3-r2"},
        {"AIX dolphin 1 4 000123456700", "aix4-r1"},
        {"HP-UX hpbox A.09.05 A 9000/735 2011345678 two-user license", "hpux9"},
        {"HP-UX hpbox B.10.20 A 9000/780 2011345678 two-user license", "hpux10"},
        {"OSF1 alphie V3.2 148 alpha", "osf-axp"},
        {"Windows_NT PC 4 0 x86", "w32-ix86"},
        {"dgux aviion 5.4R3.10 generic AViiON mc88110", "dgux5"},
        {"sysname nodename 4.0 3.0 3360 m88k ", "sysv4-m88k"},
        {"Linux vm 6.1.0 #1 SMP x86_64 GNU/Linux", ""}, // no built-in line for Linux
    };
    // The table is fetched once and reused. SCOPED_TRACE attaches the sample uname text to any
    // failure in the loop.
    Str identity = valueOf(builtIn, "generic", "identity");
    for (const IdentityRow& row : rows) {
        SCOPED_TRACE(row.uname);
        EXPECT_EQ(row.want, identify(identity, row.uname));
    }
}

// addFile returns 1 for a file it read. Exactly one "replacing ci" line means linux.cfg redefines
// just the generic identity table; its other entries are new keys.
TEST(LinuxCfgTest, AddsLinuxToTheIdentityTableAndMatchesThisMachine) {
    LogCapture log;
    Configuration config(config_data);
    ASSERT_EQ(1, config.addFile(kLinuxCfg.c_str()));
    EXPECT_EQ(0, log.count("Invalid configuration entry"));
    EXPECT_EQ(0, log.count("Unterminated"));
    EXPECT_EQ(1, log.count("replacing ci")); // the identity table
    // 67 built-in entries plus the two new ones. Replacing the identity entry does not change the
    // count.
    EXPECT_EQ(69, config.items.length());    // + linux tarExtractCommand, InstallBundle

    Str identity = valueOf(config, "generic", "identity");
    std::vector<std::string> lines = linesOf(identity);
    // 28 built-in lines plus one new line. The comparison below shows the new line comes first, so
    // it is tried before every built-in pattern.
    ASSERT_EQ(29u, lines.size());
    // Every built-in line is kept, in order.
    std::vector<std::string> builtIn =
        linesOf(valueOf(Configuration(config_data), "generic", "identity"));
    EXPECT_EQ(builtIn, std::vector<std::string>(lines.begin() + 1, lines.end()));

    std::string uname = thisMachinesUname();
    ASSERT_FALSE(uname.empty());
    // The expected name is fixed, so this check passes only on an x86_64 Linux machine. The <<
    // prints the actual uname text on failure.
    EXPECT_EQ("linux-x86_64", identify(identity, uname.c_str())) << uname;
    // A SunOS x86 string must still reach its built-in line, showing the prepended Linux pattern
    // does not also match it.
    EXPECT_EQ("solaris2-ix86",
              identify(identity, "SunOS sparky 5.6 Generic_105182-04 i86pc i386 i86pc"));
    EXPECT_FALSE(valueOf(config, "generic", "InstallBundle").empty());
}

// Builds a tar stream of a small tree and feeds it to an extraction command.
ShellRun extractWith(const TempTree& tree, const Str& command) {
    // The script creates src/sub and dst, writes "hello" into src/sub/file, streams `tar cf - sub`
    // into the command run inside dst with stderr merged into stdout, and then cats dst/sub/file.
    // "hello\n" appears in the output only if extraction produced that file. The paths are
    // single-quoted so blanks in the temporary directory survive.
    std::string script = "mkdir -p '" + (tree / "src/sub") + "' '" + (tree / "dst") +
                         "'\necho hello > '" + (tree / "src/sub/file") + "'\n(cd '" +
                         (tree / "src") + "' && tar cf - sub) | (cd '" + (tree / "dst") + "' && " +
                         command.chars() + ") 2>&1\ncat '" + (tree / "dst/sub/file") + "'\n";
    return runShell(script);
}

// Each command gets its own TempTree, so the generic run cannot find a file left by the Linux run.
TEST(LinuxCfgTest, TarExtractCommandWorksWithGnuTar) {
    Configuration config(config_data);
    config.addFile(kLinuxCfg.c_str());
    TempTree linuxTree, genericTree;
    ShellRun linux = extractWith(linuxTree, valueOf(config, "linux-x86_64", "tarExtractCommand"));
    EXPECT_NE(std::string::npos, linux.out.find("hello\n")) << linux.out;
    // The generic command is what GNU tar refuses, which is why the Linux entry exists.
    ShellRun generic = extractWith(genericTree, valueOf(config, "generic", "tarExtractCommand"));
    EXPECT_EQ(std::string::npos, generic.out.find("hello\n")) << generic.out;
}

} // namespace
