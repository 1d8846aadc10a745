// dialog_items_test.cpp: the item arguments read into the dialog's tables, the arguments that
// the toolkit may see, and the status file. No X server needed.
#include <gtest/gtest.h>

#include "server/gui/DialogItems.h"
#include "server/gui/StatusFile.h"
#include "server/gui/ToolkitArgs.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives keptPartsOf a short name for std::string::find's not-found value, used both in its
// comparisons and as a substr length meaning "to the end".
constexpr std::size_t npos() {
    return std::string::npos;
}

// Empties the three tables and the settings read_input and measure_labels change.
class DialogItemsTest : public ::testing::Test {
protected:
    // Runs before every test, and TextEntries and ChoiceMenus call it again for each case, so each
    // read starts from empty tables. label_width goes back to 29, the width that gives value
    // column 40 in TextEntryLabelsWidenTheValueColumn. status_file_name is set to a known path so
    // ScanSkipsOtherOptions… can see "-f" replace it.
    void SetUp() override {
        general = {0, nullptr};
        locations = {0, nullptr};
        start_options = {0, nullptr};
        label_width = 29;
        status_file_name = const_cast<char*>("/tmp/kestal.sinstall.status");
    }

    // items is taken by value, so item.data() gives writable char* without touching the caller's
    // strings. "svrinst_gui" is put in front as argv[0]. argc counts that name but not the closing
    // null that read_input's argv gets as its last element.
    void read(std::vector<std::string> items) {
        items.insert(items.begin(), "svrinst_gui");
        std::vector<char*> argv;
        for (std::string& item : items)
            argv.push_back(item.data());
        argv.push_back(nullptr);
        read_input(static_cast<int>(items.size()), argv.data());
    }
};

// The kind is checked with EXPECT, not ASSERT, so a wrong kind is reported but the cast below
// still happens.
EntryField* text(const FieldList& list, int i) {
    EXPECT_EQ(list.entries[i].kind, FIELD_TEXT);
    return static_cast<EntryField*>(list.entries[i].detail);
}

// Like text: a kind other than FIELD_CHOICE is reported, and detail is still cast.
ChoiceField* choice(const FieldList& list, int i) {
    EXPECT_EQ(list.entries[i].kind, FIELD_CHOICE);
    return static_cast<ChoiceField*>(list.entries[i].detail);
}

// A -G item splits at each ':' not escaped by '\' into name, label, value and hidden flag, and the
// label gets a colon appended. For example, "-Gpw:Password::1" gives pw, "Password:", "" and 1,
// and "-Gshort" gives the label ":", so the colon is added even to an empty label.
TEST_F(DialogItemsTest, TextEntries) {
    struct Case {
        const char* item;
        const char *name, *label, *value;
        int hidden;
    };
    for (const Case& c : {
             // In the last case the C++ source "a\\\\:1" is the item text a\\:1. The escaped
             // backslash becomes one '\' in the value, and the ':' after it cuts as usual, giving
             // value "a\" and hidden 1.
             Case{"-Gname:Label:abc", "name", "Label:", "abc", 0},
             Case{"-Gpw:Password::1", "pw", "Password:", "", 1},
             Case{"-GZEV_NAME:Server host name:vm:", "ZEV_NAME", "Server host name:", "vm", 0},
             Case{"-Gshort", "short", ":", "", 0}, // no ':': label and value empty
             Case{"-Gshort:Only label", "short", "Only label:", "", 0},
             // A ',', ':' or '\' after a '\' belongs to the value: no menu, no cut.
             Case{"-Gloc:Location:/srv/a\\,b\\:c!", "loc", "Location:", "/srv/a,b:c!", 0},
             Case{"-Gloc:Location:/srv/a\\:b:1", "loc", "Location:", "/srv/a:b", 1},
             Case{"-Gloc:Location:a\\\\:1", "loc", "Location:", "a\\", 1},
         }) {
        SCOPED_TRACE(c.item);
        SetUp();
        read({c.item});
        ASSERT_EQ(general.count, 1);
        EntryField* e = text(general, 0);
        EXPECT_STREQ(e->name, c.name);
        EXPECT_STREQ(e->label, c.label);
        EXPECT_STREQ(e->default_value, c.value);
        // Compares pointers, not text: the entry's current value starts as the very string that
        // holds its default.
        EXPECT_EQ(e->value, e->default_value);
        EXPECT_EQ(e->hidden, c.hidden);
    }
}

// A -L item is name:label:comma-list:default index. Choices split at each ',' not escaped by '\'.
// A default outside the list (7, or -1) falls back to 0. The current index starts at the default.
TEST_F(DialogItemsTest, ChoiceMenus) {
    struct Case {
        const char* item;
        std::vector<std::string> choices;
        int index;
    };
    for (const Case& c : {
             Case{"-Lkind:Kind:x,y,z:2", {"x", "y", "z"}, 2},
             Case{"-Lx:X:a,", {"a", ""}, 0},     // a trailing comma: an empty choice
             Case{"-Lk:K:a,b:7", {"a", "b"}, 0}, // default out of range: the first
             Case{"-Lk:K:a,b:-1", {"a", "b"}, 0},
             Case{"-Lk:K:/srv/a\\,b,/c\\:d,/e:1", {"/srv/a,b", "/c:d", "/e"}, 1},
             Case{"-Lk:K:/srv/db\\,,/e:1", {"/srv/db,", "/e"}, 1},
         }) {
        SCOPED_TRACE(c.item);
        SetUp();
        read({c.item});
        ASSERT_EQ(locations.count, 1);
        ChoiceField* ch = choice(locations, 0);
        ASSERT_EQ(ch->choice_count, static_cast<int>(c.choices.size()));
        for (int i = 0; i < ch->choice_count; ++i)
            EXPECT_EQ(ch->choices[i], c.choices[i]);
        EXPECT_EQ(ch->default_index, c.index);
        EXPECT_EQ(ch->current_index, c.index);
        // read_input already gives the menu a non-null buttons array before any widget is built.
        EXPECT_NE(ch->buttons, nullptr);
    }
}

// A -S item is name:label:state:sensitive. Missing fields read as 0, or as an empty label. Unlike
// text entries, the label gets no colon ("Start it" stays "Start it").
TEST_F(DialogItemsTest, StartOptions) {
    read({"-Sopt:Start it:1:0", "-Sopt2:Label:", "-Sopt3:Set and usable:1:1", "-Sbare"});
    ASSERT_EQ(start_options.count, 4);
    struct Want {
        const char *name, *label;
        int state, sensitive;
    } want[] = {{"opt", "Start it", 1, 0},
                {"opt2", "Label", 0, 0},
                {"opt3", "Set and usable", 1, 1},
                {"bare", "", 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(want[i].name);
        const ToggleOption& o = start_options.options[i];
        EXPECT_STREQ(o.name, want[i].name);
        EXPECT_STREQ(o.label, want[i].label);
        EXPECT_EQ(o.default_state, want[i].state);
        EXPECT_EQ(o.current_state, want[i].state);
        EXPECT_EQ(o.sensitive, want[i].sensitive);
    }
}

// "debug" must be taken as the argument of "-d", or the scan would stop there and every count
// would be 0. "-x" is skipped, "-f" takes the next word as the status file, and "plain" ends the
// scan, so "-Gd:D:3" is never read.
TEST_F(DialogItemsTest, ScanSkipsOtherOptionsAndStopsAtTheFirstNonOption) {
    read({"-d", "debug", "-Ga:A:1", "-x", "-f", "/tmp/other.status", "-Lb:B:2", "-Sc:C:1:1",
          "plain", "-Gd:D:3"});
    EXPECT_EQ(general.count, 1);
    EXPECT_EQ(locations.count, 1);
    EXPECT_EQ(start_options.count, 1);
    EXPECT_STREQ(status_file_name, "/tmp/other.status");
}

// An empty name drops the item whatever its kind. Only "-Gok:Ok:1" is kept.
TEST_F(DialogItemsTest, NamelessItemsAreSkipped) {
    read({"-G:Label:x", "-L:Label:a,b", "-S:Label:1:1", "-Gok:Ok:1"});
    EXPECT_EQ(general.count, 1);
    EXPECT_EQ(locations.count, 0);
    EXPECT_EQ(start_options.count, 0);
}

TEST_F(DialogItemsTest, TextEntryLabelsWidenTheValueColumn) {
    // A 35-character label (36 with its colon) moves the column from 40 to 50; a longer
    // choice-menu label moves nothing.
    std::string longLabel(35, 'L');
    // Observed pairs: label_width 29 gives value column 40, and 36 gives 50. The 60-character
    // label of the choice item "c" leaves the width at 29.
    read({"-Gshort:Short:x", "-Lc:" + std::string(60, 'C') + ":a,b"});
    measure_labels(general.count, general.entries);
    measure_labels(locations.count, locations.entries);
    EXPECT_EQ(label_width, 29);
    EXPECT_EQ(value_column_position(), 40);
    // read is called without SetUp, so earlier tables are not emptied here.
    read({"-Llong:" + longLabel + ":x"});
    measure_labels(locations.count, locations.entries);
    EXPECT_EQ(label_width, 36);
    EXPECT_EQ(value_column_position(), 50);
}

// Labels of 39, 40 and 87 characters all leave label_width at 40 and the column at 56. Even
// label_width 500 gives 56, so 56 is the highest position value_column_position returns.
TEST_F(DialogItemsTest, ALongLabelIsWrappedOrCutAndTheColumnStaysBounded) {
    // The last label that stands on one line, and the first that is wrapped; an 87-character
    // label from an index (88 with its colon) used to put the column at position 123, past
    // the form's fraction base of 100.
    struct Case {
        std::string label;
        int width;
        int position;
    };
    const std::string words87 = "Directory that holds the shared libraries every client and the "
                                "server loads at start-up";
    ASSERT_EQ(words87.size(), 87u);
    for (const Case& c : {Case{std::string(39, 'L'), 40, 56}, Case{std::string(40, 'L'), 40, 56},
                          Case{words87, 40, 56}}) {
        SCOPED_TRACE(c.label);
        // Resets by hand only what this loop changes: the text-entry table and the width.
        general = {0, nullptr};
        label_width = 29;
        read({"-Gname:" + c.label + ":x"});
        measure_labels(general.count, general.entries);
        EXPECT_EQ(label_width, c.width);
        EXPECT_EQ(value_column_position(), c.position);
    }
    label_width = 500; // set from outside: the column still stays inside the form
    EXPECT_EQ(value_column_position(), 56);
}

// fitted_label keeps lines to at most 40 characters and at most two lines. It wraps at the last
// space that fits, otherwise breaks hard at 40, and cuts an over-long second line with "...",
// keeping a final colon. Worked: 100 'x' become 40, a newline, then 37 plus "..." (40 again).
TEST(FittedLabelTest, LinesOfAtMostFortyCharactersOnAtMostTwoLines) {
    struct Case {
        const char* why;
        std::string label;
        std::string shown;
    };
    const std::string forty(40, 'a');
    for (const Case& c : {
             Case{"short: itself", "Host name:", "Host name:"},
             Case{"null reads as empty", "", ""},
             Case{"40 characters: itself", forty, forty},
             Case{"41 characters without a space: broken", forty + "b:", forty + "\nb:"},
             Case{"wrapped at the last space that fits",
                  "Directory of the shared libraries that every client loads:",
                  "Directory of the shared libraries that\nevery client loads:"},
             Case{"too long for two lines: cut, the colon kept",
                  "Directory of the shared libraries that every client and the server load at "
                  "start-up time:",
                  "Directory of the shared libraries that\nevery client and the server load "
                  "at...:"},
             Case{"cut without a colon", std::string(100, 'x'),
                  std::string(40, 'x') + "\n" + std::string(37, 'x') + "..."},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fitted_label(c.label.c_str()), c.shown);
    }
    // A null pointer is read as an empty label, like "".
    EXPECT_EQ(fitted_label(nullptr), "");
}

// fitted_choice keeps the first 13 and the last 14 characters around "..." when a choice is longer
// than 30: 13 + 3 + 14 = 30. This holds for the 31-character case and the 120-character one alike.
TEST(FittedChoiceTest, AtMostThirtyCharactersWithBothEndsKept) {
    struct Case {
        const char* why;
        std::string choice;
        std::string shown;
    };
    const std::string thirty = "/export/kestal/db/" + std::string(12, 'x');
    ASSERT_EQ(thirty.size(), 30u);
    const std::string deep = "/export/kestal/" + std::string(103, 'd') + "/a";
    for (const Case& c : {
             Case{"short: itself", "/db/a", "/db/a"},
             Case{"empty: itself", "", ""},
             Case{"30 characters: itself", thirty, thirty},
             Case{"31 characters: the middle cut", thirty + "y", "/export/kesta.../xxxxxxxxxxxxy"},
             Case{"120 characters: its start and its end", deep, "/export/kesta...dddddddddddd/a"},
         }) {
        SCOPED_TRACE(c.why);
        std::string shown = fitted_choice(c.choice.c_str());
        EXPECT_EQ(shown, c.shown);
        // Whatever the input, the result is never longer than 30.
        EXPECT_LE(shown.size(), 30u);
    }
    EXPECT_EQ(fitted_choice(nullptr), "");
}

// A database location of 120 characters below a region's directory, as an index may offer.
std::string regionDatabase(const std::string& region, int number) {
    // Pads with 'x' so the total is exactly 120. For "east": the 24-character start, 87 'x', then
    // the 9-character "/db-00001".
    std::string start = "/tmp/kestal/region-" + region + "/";
    std::string end = "/db-0000" + std::to_string(number);
    return start + std::string(120 - start.size() - end.size(), 'x') + end;
}

// Whether shown is choice with some of its parts replaced by "...": the kept parts in order,
// the first at the choice's start and the last at its end.
bool keptPartsOf(const std::string& shown, const std::string& choice) {
    // Splits shown at each "..." into the kept parts. The last part runs to the end because its
    // length becomes npos.
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        std::size_t dots = shown.find("...", from);
        parts.push_back(shown.substr(from, dots == npos() ? npos() : dots - from));
        if (dots == npos())
            break;
        from = dots + 3;
    }
    // No "..." means nothing was cut, so shown must equal the choice.
    if (parts.size() == 1)
        return shown == choice;
    if (choice.compare(0, parts.front().size(), parts.front()) != 0)
        return false;
    // Middle parts must appear in order, each searched only after the previous match. Worked:
    // shown "/ab...c...yz" against "/abxcxyz" matches "/ab" at 0, then "c" at 4, so at becomes 5.
    std::size_t at = parts.front().size();
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        std::size_t found = choice.find(parts[i], at);
        if (found == npos())
            return false;
        at = found + parts[i].size();
    }
    const std::string& last = parts.back();
    // The size check keeps the last part from overlapping text already matched, and the last part
    // must end the choice exactly.
    return choice.size() >= at + last.size() &&
           choice.compare(choice.size() - last.size(), last.size(), last) == 0;
}

// Each case is built so that fitted_choice alone shows two choices alike (checked at the "before"
// set below). fitted_choices must then show them all apart, stay within 2 * choice_chars + 4
// characters, and keep only the choice's own text.
TEST(FittedChoicesTest, ChoicesThatDifferNeverLookTheSame) {
    struct Case {
        const char* why;
        std::vector<std::string> choices;
    };
    const std::string center(55, 'a');
    const std::string shard = "/tmp/kestal/region-";
    const std::string x40(40, 'x');
    for (const Case& c : {
             Case{
                 "regions apart in the middle, numbers at the end",
                 {regionDatabase("east", 1), regionDatabase("east", 2), regionDatabase("west", 1)}},
             Case{"one character in the very middle",
                  {"/export/" + center + "p" + center + "/db",
                   "/export/" + center + "q" + center + "/db"}},
             Case{"a long middle that differs at both its ends",
                  {"/export/kestal/alpha" + std::string(50, 'm') + "omega/db/current/data",
                   "/export/kestal/gamma" + std::string(50, 'm') + "delta/db/current/data"}},
             Case{"two places apart, each shared with another choice",
                  {shard + "east/" + x40 + "/shard-a/" + x40 + "/data",
                   shard + "west/" + x40 + "/shard-a/" + x40 + "/data",
                   shard + "east/" + x40 + "/shard-b/" + x40 + "/data"}},
             Case{"ten that differ in one digit far from both ends",
                  [] {
                      std::vector<std::string> ten;
                      for (char digit = '0'; digit <= '9'; ++digit)
                          ten.push_back("/export/kestal/" + std::string(40, 'd') + digit +
                                        std::string(40, 'd') + "/db");
                      return ten;
                  }()},
             Case{"a short choice that reads like a long one's label",
                  {regionDatabase("east", 1), fitted_choice(regionDatabase("east", 1).c_str())}},
             Case{"one choice is the start of another",
                  {"/export/kestal/" + std::string(40, 'a'),
                   "/export/kestal/" + std::string(40, 'a') + std::string(20, 'a')}},
         }) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> shown = fitted_choices(c.choices);
        ASSERT_EQ(shown.size(), c.choices.size());
        // fitted_choice alone shows at least two of them alike.
        std::vector<std::string> before;
        for (const std::string& choice : c.choices)
            before.push_back(fitted_choice(choice.c_str()));
        // If the set of plain forms is no smaller than the list, the case would prove nothing
        // about fitted_choices.
        EXPECT_NE(std::set<std::string>(before.begin(), before.end()).size(), before.size());
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size())
            << ::testing::PrintToString(shown);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(c.choices[i]);
            // Short enough for a menu's button, and nothing but the choice's own text.
            EXPECT_LE(shown[i].size(), 2u * choice_chars + 4u) << shown[i];
            // A choice holding "..." itself would make keptPartsOf read its own dots as cut marks,
            // so that check is skipped for it.
            if (c.choices[i].find("...") == std::string::npos) {
                EXPECT_TRUE(keptPartsOf(shown[i], c.choices[i])) << shown[i];
            }
        }
    }
}

TEST(FittedChoicesTest, TheRegionThatSetsThemApartIsShownWhole) {
    // The plain forms of east-1 and west-1 are alike, since both end in "/db-00001", so those two
    // are widened to show "region-east" and "region-west" whole (23 + 3 + 14 = 40 characters).
    // east-2 already differs by its number and keeps the plain 30-character form.
    std::vector<std::string> shown = fitted_choices(
        {regionDatabase("east", 1), regionDatabase("east", 2), regionDatabase("west", 1)});
    EXPECT_EQ(shown, (std::vector<std::string>{"/tmp/kestal/region-east...xxxxx/db-00001",
                                               "/tmp/kestal/r...xxxxx/db-00002",
                                               "/tmp/kestal/region-west...xxxxx/db-00001"}));
}

TEST(FittedChoicesTest, ChoicesThatLookApartAndEqualChoicesAreShownAsAlone) {
    // a and b already look apart in their plain forms. The empty choice and the repeated a need
    // nothing more, so every entry keeps fitted_choice's form, and equal choices are not forced
    // apart.
    const std::string a = "/export/kestal/" + std::string(103, 'd') + "/a";
    const std::string b = "/export/kestal/" + std::string(103, 'd') + "/b";
    std::vector<std::string> choices = {"/db/a", a, "", b, a};
    std::vector<std::string> shown = fitted_choices(choices);
    ASSERT_EQ(shown.size(), choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i)
        EXPECT_EQ(shown[i], fitted_choice(choices[i].c_str())) << choices[i];
    // No choices give no shown strings.
    EXPECT_TRUE(fitted_choices({}).empty());
}

TEST(ToolkitArgsTest, PasswordArgumentsAreMasked) {
    std::vector<std::string> args = {"svrinst_gui", "-c",        "/cdrom", "@IP@=secret",
                                     "-fn",         "fixed",     "IP=key", "@RP@=root",
                                     "IPX=shown",   "BIN=/opt/b"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    // The view is a separate null-terminated array. Only the values of "@IP@=", "IP=" and "@RP@="
    // become "XxX". "IPX=shown" stays, so the name before '=' must match exactly.
    char** view = masked_toolkit_args(argc, argv.data());
    std::vector<std::string> shown(view, view + argc);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"svrinst_gui", "-c", "/cdrom", "@IP@=XxX", "-fn", "fixed",
                                        "IP=XxX", "@RP@=XxX", "IPX=shown", "BIN=/opt/b"}));
    EXPECT_EQ(view[argc], nullptr);

    // The toolkit takes "-fn fixed" out of its view; the program gets the real values back.
    std::vector<char*> before(view, view + argc);
    std::vector<char*> original(argv.begin(), argv.end());
    int viewCount = 0;
    // Acts as the toolkit would on seeing "-fn fixed" (view indexes 4 and 5): the rest shift down,
    // and viewCount ends at 8.
    for (int i = 0; i < argc; ++i) {
        if (i != 4 && i != 5)
            view[viewCount++] = view[i];
    }
    // Each pointer left in the view is matched through before to the argv entry at the same index.
    // The real values go back into argv in the view's order, the removed words are gone, and the
    // count and closing null follow.
    take_back_toolkit_args(argc, argv.data(), before.data(), &viewCount, view);
    EXPECT_EQ(viewCount, 8);
    std::vector<std::string> kept(argv.data(), argv.data() + viewCount);
    EXPECT_EQ(kept, (std::vector<std::string>{"svrinst_gui", "-c", "/cdrom", "@IP@=secret",
                                              "IP=key", "@RP@=root", "IPX=shown", "BIN=/opt/b"}));
    EXPECT_EQ(argv[viewCount], nullptr);

    // The view normally lives for the whole run.
    for (int i = 0; i < argc; ++i) {
        if (before[i] != original[i])
            std::free(before[i]);
    }
    std::free(view);
}

class StatusFileTest : public ::testing::Test {
protected:
    // Each test gets a new directory, removed in TearDown with everything put in it.
    void SetUp() override {
        char pattern[] = "/tmp/status-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/kestal.sinstall.status";
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string slurp(const std::string& p) {
        // Binary mode keeps the newlines exactly as written.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir, path;
};

TEST_F(StatusFileTest, HoldsThePlanAndThreeNewlinesReplacedByTheNextInstall) {
    // The plan is followed by three newlines. The second, shorter write leaves nothing of the
    // first behind.
    ASSERT_TRUE(write_status_file(path.c_str(), "a long first plan\nwith lines"));
    EXPECT_EQ(slurp(path), "a long first plan\nwith lines\n\n\n");
    ASSERT_TRUE(write_status_file(path.c_str(), "second"));
    EXPECT_EQ(slurp(path), "second\n\n\n");
}

// Each case puts at path something other than a regular file owned by the test, with a link count
// of 1: a symlink, a second hard link, or a file owned by uid 65534. write_status_file must fail,
// leave the "keep" content untouched, and print its message naming the path on stderr.
TEST_F(StatusFileTest, AnythingButARegularFileOfOursIsLeftAlone) {
    struct Case {
        const char* why;
        std::string prepare;
        std::string keptFile; // what must still read "keep"
    };
    const std::string target = dir + "/target";
    for (const Case& c : {
             Case{"symbolic link",
                  "echo keep >'" + target + "'; ln -s '" + target + "' '" + path + "'", target},
             Case{"hard link", "echo keep >'" + target + "'; ln '" + target + "' '" + path + "'",
                  target},
             Case{"another user's file", "echo keep >'" + path + "'; chown 65534 '" + path + "'",
                  path},
         }) {
        SCOPED_TRACE(c.why);
        // Clears the previous case's files so echo, ln and chown start from nothing.
        std::system(("rm -f '" + path + "' '" + target + "'").c_str());
        ASSERT_EQ(std::system(c.prepare.c_str()), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(write_status_file(path.c_str(), "plan"));
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(slurp(c.keptFile), "keep\n");
        EXPECT_NE(err.find("can't write the status file " + path + ": "), std::string::npos) << err;
    }
    // A FIFO at the path is refused too, and lstat then shows it was not replaced by a regular
    // file.
    std::system(("rm -f '" + path + "'; mkfifo '" + path + "'").c_str());
    EXPECT_FALSE(write_status_file(path.c_str(), "plan"));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
