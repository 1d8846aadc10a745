// index_test.cpp: reading install indexes, their lookups and their catalog form.
#include "install/Args.h"
#include "install/OperationInfo.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string sampleIndexText() {
    // A missing sample file gives empty text here, not an exception.
    std::ifstream in(std::string(SVRINST_SOURCE_DIR) + "/media/sample/KRX.IND");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An index parsed from text the way the media reader does it.
struct Parsed {
    OperationInfo info;
    std::string log;
};

Parsed parseIndex(const std::string& text) {
    // The capture is created before the parse and read right after it, so log holds only what the
    // parse wrote.
    LogCapture capture;
    Parsed parsed;
    std::istringstream in(text);
    parsed.info.parse(in);
    parsed.log = capture.text();
    return parsed;
}

std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

// Dumps turn records into strings so whole lists compare with one EXPECT_EQ and a mismatch prints
// readable text.
std::vector<std::string> fpDumps(const OperationInfo& info) {
    std::vector<std::string> out;
    for (int i = 0; i < info.filePacks().length(); ++i)
        out.push_back(str(info.filePacks()[i].dump()));
    return out;
}

std::vector<std::string> guiDumps(const OperationInfo& info) {
    std::vector<std::string> out;
    for (int i = 0; i < info.guiItems().length(); ++i)
        out.push_back(str(info.guiItems()[i].dump()));
    return out;
}

class IndexTest : public ::testing::Test {
protected:
    // Every test starts in the server phase, whatever phase a previous test left.
    void SetUp() override { argInfo.phase = PHASE_SERVER; }
};

TEST_F(IndexTest, SampleIndexParsesToExpectedRecords) {
    Parsed p = parseIndex(sampleIndexText());
    const OperationInfo& info = p.info;
    EXPECT_TRUE(info.IsValid());
    EXPECT_EQ(str(info.productName()), "KRX");
    EXPECT_EQ(str(info.description()), "Kestal Management Platform Server");
    EXPECT_EQ(str(info.revision()), "3.2.1");
    ASSERT_EQ(info.dependsOn().length(), 1);
    EXPECT_EQ(str(info.dependsOn()[0]), "KBASE");
    EXPECT_EQ(info.pcInstall(), 0);

    // The seven file packages of the sample, in index order.
    std::vector<std::string> fps = {"BIN:linux-x86_64:bin/kestal-info:16:1",
                                    "BIN:solaris2:bin/kestal-info:16:2",
                                    "LIB:linux-x86_64:lib/libkestal.txt:8:3",
                                    "ZEVDB:generic%server:db/region.tmpl:64:4",
                                    "MAN:generic:man1/kestal-info.1:8:5",
                                    "APPD:generic:Install:8:6",
                                    "CAT:generic::8:7"};
    EXPECT_EQ(fpDumps(info), fps);
    // A named architecture gives DIST_ARCH; "generic%server" still counts as DIST_GENERIC and
    // keeps its whole architecture text.
    EXPECT_EQ(info.filePacks()[0].kind(), DIST_ARCH);
    EXPECT_EQ(info.filePacks()[3].kind(), DIST_GENERIC);
    EXPECT_EQ(str(info.filePacks()[3].arch()), "generic%server");

    ASSERT_EQ(info.scripts().length(), 1);
    EXPECT_EQ(str(info.scripts()[0].dump()), "ZEVDB:initRegionDb:generic");
    EXPECT_EQ(info.scripts()[0].kind(), DIST_GENERIC);

    std::vector<std::string> gui = {
        "G:ZEV_NAME:server:", "G:RN:server:",  "G:Port:server:",         "G:IP:server:1",
        "L:BIN:server:",      "L:LIB:server:", "L:ZEVDB:server:",        "L:MAN:server:",
        "L:APPD:server:",     "L:CAT:server:", "S:CreatePaths:server:1", "L:BIN:client:",
        "L:LIB:client:"};
    EXPECT_EQ(guiDumps(info), gui);

    InstallType rn(Str("RN"));
    EXPECT_EQ(rn.variable(), 1);
    EXPECT_EQ(str(rn.myDefault()), "kestal-region");
    InstallType zevdb(Str("ZEVDB"));
    // A trial's choice under /tmp comes first, so it is the default.
    ASSERT_EQ(zevdb.myChoices().length(), 3);
    EXPECT_EQ(str(zevdb.myDefault()), "/tmp/kestal/db");
    EXPECT_EQ(zevdb.validFor(), 1);
    // No "can't handle" line means every keyword of the sample was understood.
    EXPECT_EQ(p.log.find("can't handle"), std::string::npos) << p.log;
}

TEST_F(IndexTest, SummaryLines) {
    std::ostringstream valid, bogus;
    // A parsed index prints its name, its description in parentheses and its packet count (7); a
    // default-constructed one prints as bogus.
    valid << parseIndex(sampleIndexText()).info;
    bogus << OperationInfo();
    EXPECT_EQ(valid.str(),
              "Dump of OperationInfo KRX(Kestal Management Platform Server)\n\t7 media packets "
              "total.\n");
    EXPECT_EQ(bogus.str(), "Bogus OperationInfo!!!\n");
}

TEST_F(IndexTest, CatalogReadsBackToTheSameEntries) {
    // The appended depends line is read last, so the catalog lists KTOOLS before KBASE; variable
    // ids are written with "@" around the name, and choices are joined by commas.
    OperationInfo first = parseIndex(sampleIndexText() + "KRX:depends:KTOOLS\n").info;
    std::string catalog = str(first.catalog());
    EXPECT_EQ(catalog.rfind("KRX:description:Kestal Management Platform Server\n"
                            "KRX:revision:3.2.1\n"
                            "KRX:depends:KTOOLS\n"
                            "KRX:depends:KBASE\n",
                            0),
              0u)
        << catalog;
    EXPECT_NE(catalog.find("KRX:id:@RN@:Region name:server::default=kestal-region::\n"),
              std::string::npos)
        << catalog;
    EXPECT_NE(catalog.find("KRX:id:ZEVDB:Server database:server::"
                           "choices=/tmp/kestal/db,/var/spool/kestal/db,/usr/local/kestal/db::\n"),
              std::string::npos)
        << catalog;

    // Reading the catalog back reverses the depends list once more, so KBASE comes first again.
    OperationInfo second = parseIndex(catalog).info;
    EXPECT_EQ(fpDumps(second), fpDumps(first));
    EXPECT_EQ(guiDumps(second), guiDumps(first));
    EXPECT_EQ(str(second.scripts()[0].dump()), str(first.scripts()[0].dump()));
    EXPECT_EQ(str(second.description()), str(first.description()));
    EXPECT_EQ(str(second.revision()), str(first.revision()));
    ASSERT_EQ(second.dependsOn().length(), 2);
    EXPECT_EQ(str(second.dependsOn()[0]), "KBASE"); // the order comes back reversed
    EXPECT_EQ(str(second.dependsOn()[1]), "KTOOLS");
    // find(":id:") - 3 backs up over the three-character tag "KRX" to the start of the first id
    // line, so everything from there on must be written identically by both indexes.
    EXPECT_EQ(str(second.catalog()).substr(catalog.find(":id:") - 3),
              catalog.substr(catalog.find(":id:") - 3));
}

TEST_F(IndexTest, EmptyLinesOnlyGiveAValidEmptyIndexInMemory) {
    // Declares the type so the run knows at least one, which is why an empty index's catalog still
    // has an id line after its empty description.
    InstallType(Str("EMPTYIDX")); // the catalog declares every type the run knows
    OperationInfo info("\n\n\n", Str(""));
    EXPECT_TRUE(info.IsValid());
    EXPECT_EQ(str(info.indexPath()), "in-memory");
    EXPECT_TRUE(info.productName().empty());
    std::string catalog = str(info.catalog());
    EXPECT_EQ(catalog.rfind(":description:\n:id:", 0), 0u) << catalog;
}

TEST_F(IndexTest, FirstLineFixesTheProductTag) {
    // The first line fixes the tag "X"; the "Y" line and the "X " line with its blank are ignored
    // without a log line, so revision stays "1", while the later description line is taken.
    Parsed p = parseIndex("X:revision:1\n"
                          "Y:revision:2\n"
                          "X :revision:3\n"
                          "X:description:d\n");
    EXPECT_EQ(str(p.info.productName()), "X");
    EXPECT_EQ(str(p.info.revision()), "1");
    EXPECT_EQ(str(p.info.description()), "d");
    EXPECT_EQ(p.log, "");
}

// Index texts that an index writer gets wrong, and what the reader makes of them.
struct NegativeCase {
    const char* name;
    std::string text;
    std::string wantDescription; // after reading
    int wantFilePacks;
    int wantGuiItems;
    std::string wantLog; // a piece the debug log must hold; empty: the log stays empty
};

// "K:description:" is 14 characters, so length 400 appends 386 'd's, and substr(14) of the line is
// the description it sets.
std::string longDescriptionLine(size_t length) {
    std::string line = "K:description:";
    line.append(length - line.size(), 'd');
    return line;
}

// Each line names a distinct type T0, T1, and so on, so no line is rejected as a duplicate.
std::string manyGuiItems(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "K:gui:L:T" + std::to_string(i) + ":server:\n";
    return text;
}

std::vector<NegativeCase> negativeCases() {
    // The unknown tag Q is dropped silently; the second BIN server gui line is rejected while the
    // client one is kept, giving 2; the 400-character line is read and logged, the 399 one is
    // quiet; a line of 20 fields is skipped while 12 are accepted; all 150 gui items are kept.
    return {
        {"ForeignTag", "K:description:ok\nQ:fp:BIN:generic::1:1\nK:fp:BIN:generic::1:2\n", "ok", 1,
         0, ""},
        {"UnknownKeyword", "K:description:ok\nK:Upgrade\nK:fp:BIN:generic::1:2\n", "ok", 1, 0,
         "can't handle `Upgrade' index entry\n"},
        {"DuplicateGuiLine", "K:gui:L:BIN:server:a\nK:gui:G:BIN:server:b\nK:gui:L:BIN:client:\n",
         "", 0, 2, "trying to push dup gui item -G InstallType("},
        // The historical reader stopped at a line of 400 characters; it is read whole now.
        {"LongLine", longDescriptionLine(400) + "\nK:fp:BIN:generic::1:2\n",
         longDescriptionLine(400).substr(14), 1, 0, "index line of 400 characters read whole\n"},
        {"LastLineOf399IsQuiet", longDescriptionLine(399) + "\n",
         longDescriptionLine(399).substr(14), 0, 0, ""},
        // The carriage return stays in the last field: "upgrade\r" is no keyword.
        {"CrLf", "K:description:ok\r\nK:upgrade\r\nK:fp:BIN:generic::1:2\r\n", "ok\r", 1, 0,
         "can't handle `upgrade\r' index entry\n"},
        {"TwentyFields",
         "K:description:ok\nK:fp:BIN:generic::1:2:a:b:c:d:e:f:g:h:i:j:k:l:m\nK:fp:LIB:generic::1:"
         "3\n",
         "ok", 1, 0, "index line of 20 fields skipped"},
        {"TwelveFieldsAccepted", "K:fp:BIN:generic::1:2:a:b:c:d:e\n", "", 1, 0, ""},
        {"MoreThan99GuiItems", manyGuiItems(150), "", 0, 150, ""},
    };
}

TEST_F(IndexTest, NegativeIndexTexts) {
    for (const NegativeCase& c : negativeCases()) {
        SCOPED_TRACE(c.name);
        Parsed p = parseIndex(c.text);
        EXPECT_EQ(str(p.info.description()), c.wantDescription);
        EXPECT_EQ(p.info.filePacks().length(), c.wantFilePacks);
        EXPECT_EQ(p.info.guiItems().length(), c.wantGuiItems);
        if (c.wantLog.empty())
            EXPECT_EQ(p.log, "");
        else
            EXPECT_NE(p.log.find(c.wantLog), std::string::npos) << p.log;
    }
}

TEST_F(IndexTest, DuplicateGuiItemKeepsTheFirst) {
    // The first item for BIN in the server phase stays with flag 'L' and rest "a"; the log of the
    // rejected one ends with its phase and rest "b".
    Parsed p = parseIndex("K:gui:L:BIN:server:a\nK:gui:G:BIN:server:b\n");
    ASSERT_EQ(p.info.guiItems().length(), 1);
    EXPECT_EQ(p.info.guiItems()[0].flag(), 'L');
    EXPECT_EQ(str(p.info.guiItems()[0].rest()), "a");
    EXPECT_NE(p.log.find("Phase(server) b\n\n"), std::string::npos) << p.log;
}

TEST_F(IndexTest, ListsComeInReverseLineOrder) {
    // depends and patch_id entries are stored newest first, and the catalog writes them in that
    // stored order, so B comes before A.
    Parsed p = parseIndex("K:depends:A\nK:depends:B\nK:patch_id:P1\nK:patch_id:P2\n");
    ASSERT_EQ(p.info.dependsOn().length(), 2);
    EXPECT_EQ(str(p.info.dependsOn()[0]), "B");
    ASSERT_EQ(p.info.patchIds().length(), 2);
    EXPECT_EQ(str(p.info.patchIds()[0]), "P2");
    std::string catalog = str(p.info.catalog());
    EXPECT_LT(catalog.find("K:depends:B"), catalog.find("K:depends:A"));
}

TEST_F(IndexTest, PcInstallAndEmptyRevision) {
    // An empty revision is left out of the catalog; pc_install sets the flag to 1 and logs exactly
    // one line.
    Parsed p = parseIndex("K:revision:\nK:pc_install\n");
    EXPECT_EQ(p.info.pcInstall(), 1);
    EXPECT_EQ(p.log, "\tThis install is for a pc component!\n");
    EXPECT_EQ(str(p.info.catalog()).find(":revision:"), std::string::npos);
}

TEST_F(IndexTest, IdLinesDeclareVariables) {
    // Names between '@' are declared as variables with their label; "@" alone declares the empty
    // name, which is a variable too.
    parseIndex("K:id:@IDXHOST@:Host:server::::\nK:id:@:Nameless:server::::\n");
    EXPECT_EQ(InstallType(Str("IDXHOST")).variable(), 1);
    EXPECT_EQ(str(InstallType(Str("IDXHOST")).myLabel()), "Host");
    EXPECT_EQ(InstallType(Str("")).variable(), 1);
}

TEST_F(IndexTest, FilePackLookupByArchitecture) {
    // LKA on linux falls to its generic package (2) while solaris2 has its own (1); LKB has only a
    // solaris2 package and a unique script, so linux finds no package yet the kind is DIST_UNIQUE;
    // LKC on linux is DIST_INVALID.
    Parsed p = parseIndex("K:fp:LKA:solaris2::1:1\n"
                          "K:fp:LKA:generic::1:2\n"
                          "K:fp:LKB:solaris2::1:3\n"
                          "K:script:LKB:setup:unique\n"
                          "K:fp:LKC:solaris2::1:4\n");
    const OperationInfo& info = p.info;
    Str linux("linux-x86_64"), solaris("solaris2");
    EXPECT_EQ(info.filePack(InstallType(Str("LKA")), linux).fileNo(), 2);
    EXPECT_EQ(info.filePack(InstallType(Str("LKA")), solaris).fileNo(), 1);
    EXPECT_FALSE(info.filePack(InstallType(Str("LKB")), linux).IsValid());
    EXPECT_EQ(info.kind(InstallType(Str("LKB")), linux), DIST_UNIQUE);
    EXPECT_EQ(info.kind(InstallType(Str("LKC")), linux), DIST_INVALID);
    EXPECT_EQ(info.kind(InstallType(Str("LKC")), solaris), DIST_ARCH);
}

// Which entry answers when several could: the first in index order that suits the
// architecture, whatever lines of other types lie between; also after a second parse adds
// lines, and in copies of the index.
TEST_F(IndexTest, FirstSuitingEntryAnswers) {
    Parsed p = parseIndex("K:fp:FWA:linux::1:1\n"
                          "K:fp:FWB:generic::1:2\n"
                          "K:script:FWA:first:linux\n"
                          "K:fp:FWA:generic::1:3\n"
                          "K:fp:FWB:linux::1:4\n"
                          "K:script:FWA:second:generic\n"
                          "K:fp:FWA:linux::1:5\n");
    std::istringstream more("K:fp:FWA:solaris2::1:6\nK:fp:FWC:solaris2::1:7\n"
                            "K:fp:FWA:solaris2::1:8\nK:script:FWC:third:unique\n");
    // A second parse adds its lines after those already held by the same index.
    p.info.parse(more);
    OperationInfo copied(p.info);
    OperationInfo assigned;
    assigned = p.info;
    // replaced starts with its own FWA package 9; no case expects 9, so assigning over it must
    // drop that entry.
    OperationInfo replaced = parseIndex("K:fp:FWA:generic::1:9\n").info;
    replaced = p.info;

    struct Case {
        const char* type;
        const char* arch;
        int fileNo;         // 0: the empty file pack
        const char* script; // "": the empty script
        DistKind kind;
    } cases[] = {
        {"FWA", "linux", 1, "first", DIST_ARCH},        // the arch line comes first
        {"FWA", "solaris2", 3, "second", DIST_GENERIC}, // generic before the solaris2 line
        {"FWB", "linux", 2, "", DIST_GENERIC},          // generic before the linux line
        {"FWC", "solaris2", 7, "third", DIST_ARCH},     // added by the second parse
        {"FWC", "linux", 0, "third", DIST_UNIQUE},      // a script alone
        {"FWD", "linux", 0, "", DIST_INVALID},          // a type of no line
    };
    for (const OperationInfo* info : {&p.info, &copied, &assigned, &replaced}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " " + c.arch);
            InstallType type{Str(c.type)};
            Str arch(c.arch);
            const FilePack& pack = info->filePack(type, arch);
            // An empty file pack counts as file 0 here.
            EXPECT_EQ(pack.IsValid() ? pack.fileNo() : 0, c.fileNo);
            EXPECT_EQ(str(info->script(type, arch).name()), c.script);
            EXPECT_EQ(info->kind(type, arch), c.kind);
        }
    }
}

struct SplitCase {
    const char* line;
    int count;
    std::vector<std::string> fields;
};

TEST(IndexLineTest, SplitsAtEveryColon) {
    std::vector<SplitCase> cases = {
        {"", 0, {}},
        {":", 1, {""}},          // one empty field, no empty field after the last ':'
        {"a:b:", 2, {"a", "b"}}, // a trailing ':' adds no field
        {"a::b", 3, {"a", "", "b"}},
        {"a:b:c", 3, {"a", "b", "c"}},
        {"x\r", 1, {"x\r"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        Str fields[kIndexFields];
        // The result is the number of fields found; a trailing ':' adds none, while "a::b" keeps
        // the empty middle field.
        EXPECT_EQ(splitIndexLine(Str(c.line), fields, kIndexFields), c.count);
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(str(fields[i]), c.fields[i]);
    }
    Str few[2];
    // The count covers the whole line (4) even with room for only two fields, and few[1] holds the
    // second field "b".
    EXPECT_EQ(splitIndexLine(Str("a:b:c:d"), few, 2), 4);
    EXPECT_EQ(str(few[1]), "b");
}

} // namespace
