// file_pack_test.cpp: the index entries FilePack, Script and GuiItem.
#include "install/Args.h"
#include "install/FilePack.h"
#include "install/GuiItem.h"
#include "install/OperationInfo.h"
#include "install/Script.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds the std::string from the pointer and the explicit length, so each EXPECT_EQ compares text
// and never depends on a terminator after the Str's characters.
std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

// The reader's field array for one index line.
struct Fields {
    Str f[kIndexFields];
    explicit Fields(const char* line) { splitIndexLine(Str(line), f, kIndexFields); }
};

// Runs the type's operator<< and returns what it wrote, so the printed forms can be compared as
// strings.
template <class T> std::string printed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(FilePackTest, EntryFromFields) {
    // Fields here are keyword K, entry kind fp, type FPBIN, architecture generic%server, an empty
    // installed-check field, 512 kilobytes and package 7; dump() gives back everything after the
    // first two.
    Fields line("K:fp:FPBIN:generic%server::512:7");
    FilePack fp(Str(""), line.f);
    EXPECT_EQ(fp.kind(), DIST_GENERIC);
    EXPECT_EQ(str(fp.arch()), "generic%server");
    EXPECT_TRUE(fp.presentIfInstalled().empty());
    EXPECT_EQ(fp.kbytesNeeded(), 512);
    EXPECT_EQ(fp.fileNo(), 7);
    EXPECT_EQ(str(fp.dump()), "FPBIN:generic%server::512:7");
    EXPECT_EQ(str(fp.type().myName()), "FPBIN");

    // argInfo is global, so the "/cd" media directory stays set for later tests; the image path is
    // built from it and the package number, as FILE7.PKT for package 7.
    argInfo.media.reset(Str(), Str("/cd"), Str(), nullptr, PHASE_SERVER);
    EXPECT_EQ(str(fp.pathToImage()), "/cd/FILE7.PKT");
    EXPECT_EQ(str(fp.pathToDescription()), "/cd/CFG/FILE7.CFG");
}

TEST(FilePackTest, KindFromArchitectureWord) {
    struct Case {
        const char* word;
        DistKind filePack;
        DistKind script;
    };
    // A file pack takes "generic" or "unique" with a %variant after it, but a word that only
    // begins with them ("uniquex", "generic-x") is architecture specific; a script treats any % as
    // architecture specific.
    std::vector<Case> cases = {
        {"generic", DIST_GENERIC, DIST_GENERIC},     {"unique", DIST_UNIQUE, DIST_UNIQUE},
        {"unique%client", DIST_UNIQUE, DIST_ARCH}, // scripts know no variants
        {"generic%server", DIST_GENERIC, DIST_ARCH}, {"uniquex", DIST_ARCH, DIST_ARCH},
        {"generic-x", DIST_ARCH, DIST_ARCH},         {"linux-x86_64", DIST_ARCH, DIST_ARCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::string fpLine = std::string("K:fp:FPK:") + c.word + "::1:1";
        // A script line holds the type, the script name and then the architecture word.
        std::string scriptLine = std::string("K:script:FPK:s:") + c.word;
        EXPECT_EQ(FilePack(Str(""), Fields(fpLine.c_str()).f).kind(), c.filePack);
        EXPECT_EQ(Script(Fields(scriptLine.c_str()).f).kind(), c.script);
    }
}

TEST(FilePackTest, MissingAndBadNumbersReadAsZero) {
    // A line cut after the architecture leaves the installed check empty and both numbers 0; a
    // non-numeric kilobyte field ("lots") also gives 0, and the package number after it is still
    // read.
    FilePack shortLine(Str(""), Fields("K:fp:FPS:generic").f);
    EXPECT_TRUE(shortLine.presentIfInstalled().empty());
    EXPECT_EQ(shortLine.kbytesNeeded(), 0);
    EXPECT_EQ(shortLine.fileNo(), 0);
    FilePack word(Str(""), Fields("K:fp:FPS:generic::lots:3").f);
    EXPECT_EQ(word.kbytesNeeded(), 0);
    EXPECT_EQ(word.fileNo(), 3);
}

// The numbers are read from their leading digits as before, but kilobytes never wrap
// (they are summed for the disk check) and a package number that names no package file
// leaves the line out of the index.
TEST(FilePackTest, NumbersDoNotWrap) {
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* kbytes;
        int64_t want;
    };
    // Leading digits are read as far as they go: "300kb" gives 300 and "010" gives 10 (not octal);
    // any value past the int64_t maximum saturates to it, and a negative value becomes 0.
    std::vector<Case> cases = {
        {"300kb", 300},
        {"010", 10},
        {"2147483648", 2147483648LL},         // past int, still exact
        {"9223372036854775807", kMax},        // the last value that fits
        {"9223372036854775808", kMax},        // the first that does not: saturated
        {"99999999999999999999", kMax},       // once read as -1
        {"-5", 0},                            // a package never frees space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbytes);
        std::string line = std::string("K:fp:FPN:generic::") + c.kbytes + ":4";
        FilePack fp(Str(""), Fields(line.c_str()).f);
        EXPECT_EQ(fp.kbytesNeeded(), c.want);
        EXPECT_EQ(fp.fileNo(), 4);
    }
    // dump() writes the saturated number, not the digits of the line.
    FilePack big(Str(""), Fields("K:fp:FPN:generic::99999999999999999999:4").f);
    EXPECT_EQ(str(big.dump()), "FPN:generic::9223372036854775807:4");

    struct NumberCase {
        const char* fileNo;
        bool kept;
    };
    // The package number must fit an int and be zero or more; otherwise OperationInfo drops the
    // line and logs exactly one "package number" message.
    std::vector<NumberCase> numbers = {
        {"2147483647", true},   {"2147483648", false}, // the last int and the first past it
        {"4294967297", false},                         // once read as 1
        {"0", true},            {"-1", false},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.fileNo);
        std::string text = std::string("K:fp:FPN:generic::1:") + c.fileNo + "\n";
        LogCapture log;
        // Only lines whose first field is "K" are read as entries of this index.
        OperationInfo info(text.c_str(), Str("K"));
        EXPECT_EQ(info.filePacks().length(), c.kept ? 1 : 0);
        EXPECT_EQ(log.count("package number"), c.kept ? 0 : 1) << log.text();
    }
}

TEST(FilePackTest, OtherKeywordsGiveEmptyRecords) {
    // An entry built from a line of another kind is invalid, and its type id is -1.
    Fields line("K:script:FPS:s:generic");
    EXPECT_FALSE(FilePack(Str(""), line.f).IsValid());
    EXPECT_EQ(FilePack(Str(""), line.f).type().myId(), -1);
    EXPECT_FALSE(Script(Fields("K:fp:FPS:generic::1:1").f).IsValid());
    EXPECT_FALSE(GuiItem(line.f).IsValid());
}

TEST(FilePackTest, UndeclaredTypeIsCreatedDisabled) {
    // The type registry is global, so this name must not be used by any other test; the FilePack
    // constructor registers the type with enabled() 0.
    ASSERT_EQ(InstallType::id(Str("FPNEW")), -1);
    FilePack fp(Str(""), Fields("K:fp:FPNEW:generic::1:1").f);
    EXPECT_NE(fp.type().myId(), -1);
    EXPECT_EQ(InstallType::id(Str("FPNEW")), fp.type().myId());
    EXPECT_EQ(fp.type().enabled(), 0);
}

TEST(FilePackTest, PrintedForms) {
    // The id line gives FPPRT the label "Printed label" that the file pack's printed form shows
    // after its kind.
    OperationInfo info("K:id:FPPRT:Printed label:server::::\n", Str("K"));
    FilePack fp(Str(""), Fields("K:fp:FPPRT:linux-x86_64::1:1").f);
    EXPECT_EQ(printed(fp), "architecture specific Printed label");
    Script s(Fields("K:script:FPPRT:doit:generic").f);
    EXPECT_EQ(printed(s), "machine independent doit");
    EXPECT_EQ(str(s.dump()), "FPPRT:doit:generic");
    // Out-of-range enum values print as the bogus forms instead of failing.
    EXPECT_EQ(printed(static_cast<DistKind>(3)), "Bogus! ");
    EXPECT_EQ(printed(static_cast<Phase>(7)), "Phase(bogus)");
    EXPECT_EQ(printed(PHASE_SERVER), "Phase(server)");
}

TEST(GuiItemTest, EntryFromFields) {
    struct Case {
        const char* line;
        char flag;
        Phase phase;
        const char* dump;
    };
    // The flag is the first character (a blank when empty); phase names are case sensitive and an
    // unknown one gives PHASE_NONE, dumped as "bogus"; the last field ends at the next ':'; an
    // empty type name still makes a valid item.
    std::vector<Case> cases = {
        {"K:gui:L:GUIA:server:x", 'L', PHASE_SERVER, "L:GUIA:server:x"},
        {"K:gui::GUIA:client:", ' ', PHASE_CLIENT, " :GUIA:client:"},   // empty flag: a blank
        {"K:gui:G:GUIA:Server:", 'G', PHASE_NONE, "G:GUIA:bogus:"},     // case matters
        {"K:gui:S:GUIA:patch:1:2", 'S', PHASE_PATCH, "S:GUIA:patch:1"}, // a ':' cuts the rest
        {"K:gui:N::product:", 'N', PHASE_PRODUCT, "N::product:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GuiItem item(Fields(c.line).f);
        EXPECT_EQ(item.flag(), c.flag);
        EXPECT_EQ(item.phase(), c.phase);
        EXPECT_EQ(str(item.dump()), c.dump);
        EXPECT_TRUE(item.IsValid());
    }
}

TEST(GuiItemTest, PrintedForm) {
    OperationInfo info("K:id:GUIP:Gui label:server::::\n", Str("K"));
    GuiItem item(Fields("K:gui:L:GUIP:server:rest").f);
    EXPECT_EQ(printed(item), "-L InstallType(GUIP, Gui label, , 1) Phase(server) rest\n");
    // A default-built item prints its type and phase as bogus.
    EXPECT_NE(printed(GuiItem()).find(" InstallType(Bogus!) Phase(bogus) \n"), std::string::npos);
}

TEST(FindFilePackTest, PrefersTheServerOrClientVariant) {
    // With phase server and argInfo.host naming the asked host, the %server line wins; another
    // host gets the %client line; with argInfo.host empty only the plain architecture line is
    // chosen, which findFilePack also returns.
    argInfo.phase = PHASE_SERVER;
    argInfo.platformIndex = OperationInfo("K:fp:FFP:linux-x86_64%server::1:1\n"
                                          "K:fp:FFP:linux-x86_64%client::1:2\n"
                                          "K:fp:FFP:linux-x86_64::1:3\n",
                                          Str("K"));
    InstallType type(Str("FFP"));
    Str arch("linux-x86_64");

    argInfo.host = "alpha";
    EXPECT_EQ(findFilePackSpecific(type, arch, Str("alpha")).fileNo(), 1);
    EXPECT_EQ(findFilePackSpecific(type, arch, Str("beta")).fileNo(), 2);
    argInfo.host = "";
    EXPECT_EQ(findFilePackSpecific(type, arch, Str("alpha")).fileNo(), 3);
    EXPECT_EQ(findFilePack(type, arch).fileNo(), 3);
    // Resets the global index so these three lines do not reach later tests.
    argInfo.platformIndex = OperationInfo();
}

} // namespace
