// Configuration store: the text format, the sorted store, locate, define and dump.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/InstallType.h"

namespace {

// Flattens one entry to type|id|value, so whole stores compare as vectors of strings and print
// readably when they differ.
std::string entryText(const ConfigurationItem& item) {
    return std::string(item.type.chars()) + "|" + item.id.chars() + "|" + item.value.chars();
}

// Entries follow index order, which is the store's sorted order.
std::vector<std::string> entriesOf(const Configuration& config) {
    std::vector<std::string> entries;
    for (int i = 0; i < config.items.length(); i++)
        entries.push_back(entryText(config.items[i]));
    return entries;
}

// Keys ascend; within a key the generic entry comes first, then types ascend; no duplicates.
void expectOrdered(const Configuration& config) {
    // Adjacent pairs are enough for a sorted list. Each ASSERT_* returns from this void helper at
    // the first pair that breaks the order. Requiring non-generic types in one key to rise
    // strictly also rules out duplicates.
    for (int i = 1; i < config.items.length(); i++) {
        const ConfigurationItem& a = config.items[i - 1];
        const ConfigurationItem& b = config.items[i];
        SCOPED_TRACE(entryText(a) + " before " + entryText(b));
        int byKey = compare(a.id, b.id);
        ASSERT_LE(byKey, 0);
        if (byKey == 0) {
            ASSERT_NE(b.type, "generic");
            if (a.type != "generic") {
                ASSERT_LT(compare(a.type, b.type), 0);
            }
        }
    }
}

// Clean parsing means none of the three warning lines was logged. The "+(StrList)" source tag
// matches what the piece-list constructor records in PiecesJoinAcrossTheirBoundaries below.
TEST(ConfigurationTest, BuiltInTextParsesTo67EntriesUnder25Keys) {
    LogCapture log;
    Configuration config(config_data);
    EXPECT_EQ(67, config.items.length());
    std::set<std::string> keys;
    for (int i = 0; i < config.items.length(); i++)
        keys.insert(config.items[i].id.chars());
    EXPECT_EQ(25u, keys.size());
    EXPECT_EQ(0, log.count("Invalid configuration entry"));
    EXPECT_EQ(0, log.count("replacing ci"));
    EXPECT_EQ(0, log.count("Unterminated"));
    EXPECT_EQ(1, config.valid);
    EXPECT_EQ(config.sources, "+(StrList)");
    expectOrdered(config);
}

// Parsing the dump must give the same entries, and dumping again must give identical text, so dump
// output is a fixed point of parse-then-dump.
TEST(ConfigurationTest, DumpOfBuiltInTextParsesBackToTheSameStore) {
    LogCapture log;
    Configuration config(config_data);
    Str text = config.dump();
    Configuration again(text.chars());
    EXPECT_EQ(entriesOf(config), entriesOf(again));
    EXPECT_EQ(again.dump(), text);
}

struct FormatCase {
    const char* why;
    const char* text;
    std::vector<std::string> entries; // "type|id|value" in store order
    const char* logged;               // a line the debug log must hold, or null
};

class ConfigurationFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Each case parses its own text under its own LogCapture. The optional logged text only has to
// occur somewhere in the captured log.
TEST_P(ConfigurationFormatTest, ReadsEntries) {
    const FormatCase& c = GetParam();
    SCOPED_TRACE(c.why);
    LogCapture log;
    Configuration config(c.text);
    EXPECT_EQ(c.entries, entriesOf(config));
    if (c.logged) {
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }
}

// Notable cases: "%%% comment" ends the entry because the rest of a %% line is ignored. "generic
// Spaced" splits at the first blank, so the key keeps the second blank. In the last case, Cat
// sorts before Shell, and within Shell the generic entry leads, then aix3-r2, then hpux9.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigurationFormatTest,
    ::testing::Values(
        FormatCase{"comment and empty lines vanish inside a value; an indented # stays",
                   "generic K\na\n\n# gone\nb\n   # kept\n%%\n",
                   {"generic|K|a\nb\n   # kept"},
                   "New configuration item: type=generic, id=K\na..."},
        FormatCase{"a single % is text, %% ends the entry whatever follows",
                   "generic K\n% text\n%%% comment\n",
                   {"generic|K|% text"},
                   nullptr},
        FormatCase{"an entry without value lines has an empty value",
                   "generic Empty\n%%\n",
                   {"generic|Empty|"},
                   "New configuration item: type=generic, id=Empty\n\n"},
        FormatCase{"two blanks: the key begins with a blank",
                   "generic  Spaced\nv\n%%\n",
                   {"generic| Spaced|v"},
                   nullptr},
        FormatCase{"a header without a blank is invalid",
                   "generic\nvalue\n%%\n",
                   {},
                   "Invalid configuration entry: type=, id=\n"},
        FormatCase{"%% at the start and twice in a row: invalid with empty fields",
                   "%%\ngeneric A\n1\n%%\n%%\n",
                   {"generic|A|1"},
                   "Invalid configuration entry: type=, id=\n"},
        FormatCase{"the later of two equal entries wins",
                   "generic A\n1\n%%\ngeneric A\n2\n%%\n",
                   {"generic|A|2"},
                   "replacing ci\n"},
        FormatCase{"an unterminated last entry is dropped, with a log line",
                   "generic A\n1\n%%\ngeneric B\n2\n",
                   {"generic|A|1"},
                   "Unterminated configuration entry dropped: type=generic, id=B\n"},
        FormatCase{"generic first within a key, then types ascending",
                   "hpux9 Shell\nh\n%%\naix3-r2 Shell\na\n%%\ngeneric Shell\ng\n%%\nw Cat\nc\n%%\n",
                   {"w|Cat|c", "generic|Shell|g", "aix3-r2|Shell|a", "hpux9|Shell|h"},
                   nullptr}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // The why strings hold blanks and punctuation, which Google Test parameter names may not
        // contain, so names are built from the index: Case0 to Case8.
        return "Case" + std::to_string(info.index);
    });

// The "read whole" line is logged only for lengths above 1999, so 1999 gives none while 2000 and
// 70000 give one each. The long value sits at index 1 because key After sorts before Long.
TEST(ConfigurationTest, LongLinesAreReadWholeAndLogged) {
    for (int length : {1999, 2000, 70000}) {
        SCOPED_TRACE(length);
        LogCapture log;
        std::string line(static_cast<size_t>(length), 'x');
        std::string text = "generic Long\n" + line + "\n%%\ngeneric After\n1\n%%\n";
        Configuration config(text.c_str());
        ASSERT_EQ(2, config.items.length());
        EXPECT_EQ(length, config.items[1].value.length());
        EXPECT_EQ(config.items[0].id, "After");
        EXPECT_EQ(length > 1999 ? 1 : 0, log.count("characters read whole"));
    }
}

TEST(ConfigurationTest, PiecesJoinAcrossTheirBoundaries) {
    // The pieces break inside the key, inside the value and between the two '%' of the terminator.
    // They must be joined before parsing for a single entry to come out.
    const char* const pieces[] = {"generic Sh", "ell\n/bin/", "sh\n%", "%\n", nullptr};
    Configuration config(pieces);
    EXPECT_EQ(std::vector<std::string>{"generic|Shell|/bin/sh"}, entriesOf(config));
    EXPECT_EQ(config.sources, "+(StrList)");
}

TEST(ConfigurationTest, AdditionsRecordTheirSources) {
    TempTree tree;
    std::string file = tree / "extra.cfg";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("generic TmpDir\n/var/tmp\n%%\n", f);
    std::fclose(f);

    LogCapture log;
    Configuration config("generic TmpDir\n/tmp\n%%\n");
    // A readable file returns 1 and its TmpDir replaces the one from the constructor text. A
    // missing file returns 0, logs "can't open", and is still appended to sources after a '+'.
    EXPECT_EQ(1, config.addFile(file.c_str()));
    EXPECT_EQ(0, config.addFile((tree / "missing.cfg").c_str()));
    EXPECT_EQ(std::vector<std::string>{"generic|TmpDir|/var/tmp"}, entriesOf(config));
    EXPECT_EQ(config.sources,
              (std::string("+(Str)+") + file + "+" + (tree / "missing.cfg")).c_str());
    EXPECT_NE(std::string::npos,
              log.text().find("can't open configuration file `" + (tree / "missing.cfg") + "'\n"));
}

TEST(ConfigurationTest, LocateAnswersPositionsAndTheGenericEntry) {
    // locate returns 1 only for an exact type match. index is either that entry or the position
    // where the entry would be inserted. genericIndex is the key's generic entry, or -1 if there
    // is none. Example: "aaa" sorts after generic and before aix3-r2, so the insertion position is
    // 2. "hpux9 Cat" would follow the only Cat entry at 0, so index 1 with generic 0.
    Configuration config("hpux9 Shell\nh\n%%\naix3-r2 Shell\na\n%%\ngeneric Shell\ng\n%%\n"
                         "generic Cat\nc\n%%\n");
    // Cat(generic) Shell(generic) Shell(aix3-r2) Shell(hpux9)
    struct Row {
        const char* type;
        const char* id;
        int found, index, genericIndex;
    } rows[] = {
        {"mips-irix5", "Shell", 0, 4, 1}, // after hpux9
        {"hpux9", "Shell", 1, 3, 1},      {"aix3-r2", "Shell", 1, 2, 1},
        {"aaa", "Shell", 0, 2, 1}, // before aix3-r2, after generic
        {"generic", "Shell", 1, 1, 1},    {"generic", "Zzz", 0, 4, -1}, // sorts after every key
        {"generic", "Abc", 0, 0, -1},                                   // sorts before every key
        {"hpux9", "Cat", 0, 1, 0},                                      // end of the Cat run
        {"generic", "Dog", 0, 1, -1},                                   // between Cat and Shell
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.id);
        // Starting from -7 shows that locate writes both outputs even when it finds nothing.
        int index = -7, genericIndex = -7;
        EXPECT_EQ(row.found, config.locate(row.type, row.id, index, genericIndex));
        EXPECT_EQ(row.index, index);
        EXPECT_EQ(row.genericIndex, genericIndex);
    }
    // An empty store answers insertion position 0 with no generic entry.
    Configuration empty;
    int index = -7, genericIndex = -7;
    EXPECT_EQ(0, empty.locate("generic", "Shell", index, genericIndex));
    EXPECT_EQ(0, index);
    EXPECT_EQ(-1, genericIndex);
}

// A generic entry added after the typed ones still goes to the front of its key, so generic is 0
// and mips-irix5 would be inserted after hpux9 at 3.
TEST(ConfigurationTest, GenericEntryAddedLaterGoesToTheFrontOfItsKey) {
    Configuration config("hpux9 Shell\nh\n%%\naix3-r2 Shell\na\n%%\n");
    config.addData("generic Shell\ng\n%%\n");
    EXPECT_EQ((std::vector<std::string>{"generic|Shell|g", "aix3-r2|Shell|a", "hpux9|Shell|h"}),
              entriesOf(config));
    int index, genericIndex;
    EXPECT_EQ(0, config.locate("mips-irix5", "Shell", index, genericIndex));
    EXPECT_EQ(3, index);
    EXPECT_EQ(0, genericIndex);
}

// Defining a new key adds it silently, and redefining an existing key replaces it and logs
// "Redefining". A key that names an existing InstallType adds no entry, so the count stays 2.
// Instead the type's path is set, with the final '!' stripped and turned into forceInstall, and
// the type is enabled, with a warning logged.
TEST(ConfigurationTest, DefineAddsReplacesOrSetsAnInstallType) {
    LogCapture log;
    Configuration config("generic Port\n94\n%%\n");
    config.define("generic", "Region", "north");
    config.define("generic", "Port", "95");
    EXPECT_EQ((std::vector<std::string>{"generic|Port|95", "generic|Region|north"}),
              entriesOf(config));
    EXPECT_EQ(1, log.count("Redefining Port, type =generic\n"));
    EXPECT_EQ(0, log.count("Redefining Region"));

    InstallType bin(Str("CfgStoreBIN"));
    config.define("generic", "CfgStoreBIN", "/opt/kestal/bin!");
    EXPECT_EQ(2, config.items.length());
    EXPECT_EQ(bin.myPath(), "/opt/kestal/bin");
    EXPECT_EQ(1, bin.forceInstall());
    EXPECT_EQ(1, bin.enabled());
    EXPECT_EQ(1, log.count("Warning: defining variable CfgStoreBIN which is an InstallType.\n"));
}

// Each entry is written as "type id", its value, and a "%%" line. The store order puts generic B
// ahead of x B even though it was read second.
TEST(ConfigurationTest, DumpWritesEveryEntryInStoreOrder) {
    EXPECT_EQ(Configuration().dump(), "");
    EXPECT_EQ(Configuration("generic TmpDir\n/tmp\n%%\n").dump(), "generic TmpDir\n/tmp\n%%\n");
    Configuration two("x B\n1\n2\n%%\ngeneric B\n0\n%%\n");
    EXPECT_EQ(two.dump(), "generic B\n0\n%%\nx B\n1\n2\n%%\n");
}

// Redefining A in the copy leaves the original at "1". The assigned store also takes over sources,
// "+(Str)" from the one-string constructor.
TEST(ConfigurationTest, CopiesAreDeep) {
    Configuration original("generic A\n1\n%%\n");
    Configuration copy(original);
    copy.define("generic", "A", "2");
    EXPECT_EQ(original.items[0].value, "1");
    Configuration assigned;
    assigned = original;
    EXPECT_EQ(entriesOf(assigned), entriesOf(original));
    EXPECT_EQ(assigned.sources, "+(Str)");
}

} // namespace
