// registration_test.cpp: the registration script's fields filled in one pass with the
// escaping of each place, and the built-in script run by the real /bin/sh on this host
// against the stand-in tools (tools/nsfind, tools/objinvoke), read back from their registry.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/Status.h"
#include "server/Registration.h"

#include <gtest/gtest.h>

#include "../install/ConfigTestSupport.h"
#include "RegistryReader.h"

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Root of the source tree, taken from a build-defined macro; the run tests read config/linux.cfg,
// tools/ and media/ below it.
const std::string kSource = SVRINST_SOURCE_DIR;

// Copies by length rather than up to a terminator, so a Str holding a zero byte still converts
// whole.
std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// Keeps the brace list's order, which the patch-id cases depend on; an empty list gives an empty
// Array.
Array<Str> strs(std::initializer_list<const char*> items) {
    Array<Str> list;
    for (const char* item : items)
        list.put(Str(item));
    return list;
}

// One row of the fill table: a script template with %Field% names, the field values to put in, and
// the exact text expected back.
struct FillCase {
    const char* why;
    const char* script;
    const char* catalog;
    const char* locations;
    const char* revision;
    std::initializer_list<const char*> patchIds;
    const char* variables;
    const char* want;
};

TEST(RegistrationFillTest, EachFieldIsEscapedForItsPlace) {
    const FillCase cases[] = {
        {"no locations, no patches",
         "L=%Locations% N=%number_patch_aliases% P='%patch_aliases%'",
         "",
         "{ 0 }",
         "",
         {},
         "",
         "L={ 0 } N=0 P=''"},
        {"two patch ids in list order",
         "'{ %number_patch_aliases% %patch_aliases%}'",
         "",
         "",
         "",
         {"p2", "p1"},
         "",
         "'{ 2 \"p2\" \"p1\" }'"},
        {"a quote and an apostrophe in the revision stay inside both quotings",
         "objinvoke $IO _set_revision '\"%revision%\"'",
         "",
         "",
         "3.2'1\"b\\",
         {},
         "",
         "objinvoke $IO _set_revision '\"3.2'\\''1\\\"b\\\\\"'"},
        {"a patch id with an apostrophe and a quote",
         "'%patch_aliases%'",
         "",
         "",
         "",
         {"a'b\"c"},
         "",
         "'\"a'\\''b\\\"c\" '"},
        {"a two-line value gets an X after each newline",
         "{\"\n%Variables%\n\"}",
         "",
         "",
         "",
         {},
         "generic A\nx\"y\n%%\n",
         "{\"\ngeneric A\nXx\\\"y\nX%%\nX\n\"}"},
        {"a catalog holding a later field's name keeps it",
         "\"%Catalog%\"\n%Locations%",
         "KRX:description:a %Locations% \"b\"\n",
         "{ 0 }",
         "",
         {},
         "",
         "\"KRX:description:a %Locations% \\\"b\\\"\n\"\n{ 0 }"},
        {"a variable holding a field's name keeps it",
         "%Variables%|%revision%",
         "",
         "",
         "r",
         {},
         "x %revision%",
         "x %revision%|r"},
        {"percent signs that start no field",
         "100% %%Catalog% %catalog% %",
         "c",
         "",
         "",
         {},
         "",
         "100% %c %catalog% %"},
        {"a field twice", "%revision%-%revision%", "", "", "7", {}, "", "7-7"},
    };
    // Every row fills a fresh RegistrationFields, so no value carries over from the row before.
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.why);
        RegistrationFields fields;
        fields.catalog = c.catalog;
        fields.locations = c.locations;
        fields.revision = c.revision;
        fields.patchIds = strs(c.patchIds);
        fields.variables = c.variables;
        // None of these scripts holds a <<, so the exact match needs no fixed marker part.
        EXPECT_EQ(c.want, str(fillRegistrationScript(Str(c.script), fields)));
    }
}

// A fixed random part for the marker, so that the filled text can be compared.
std::string fixedPart() {
    // Each here-document delimiter gets "_R7" appended, both after the operator and on its end
    // line.
    return "R7";
}

// Each row shows which << words count as delimiters. A word only gets the marker when an end line
// for it exists: a line with just the word, or, after <<-, leading tabs and the word. Quoted <<, a
// comment, <<< and a line that only starts with the word are left alone.
TEST(RegistrationFillTest, HereDocumentDelimitersBecomeTheRunsMarker) {
    struct Case {
        const char* why;
        const char* script;
        const char* want;
    };
    const Case cases[] = {
        {"quoted delimiter", "cat <<'EOF'\n%Catalog%\nEOF\n", "cat <<'EOF_R7'\nc\nEOF_R7\n"},
        {"double-quoted and bare delimiters, two on one line",
         "paste <<\"A\" /dev/fd/3 3<<B\na\nA\nb\nB\n",
         "paste <<\"A_R7\" /dev/fd/3 3<<B_R7\na\nA_R7\nb\nB_R7\n"},
        {"<<- ends at a line of tabs and the word", "cat <<-END\n\tx\n\t\tEND\n",
         "cat <<-END_R7\n\tx\n\t\tEND_R7\n"},
        {"a line that only begins with the word does not end it", "cat <<EOF\nEOFX\n EOF\nEOF\n",
         "cat <<EOF_R7\nEOFX\n EOF\nEOF_R7\n"},
        {"no end line: the word is left alone", "cat <<EOF\n%Catalog%\n", "cat <<EOF\nc\n"},
        {"<< inside quotes, in a comment or as <<< is no operator",
         "echo '<<A' \"<<B\" # <<C\ncat <<<D\nA\n", "echo '<<A' \"<<B\" # <<C\ncat <<<D\nA\n"},
        {"a bare word right before another operator", "paste <<A<<'B'\na\nA\nb\nB\n",
         "paste <<A_R7<<'B_R7'\na\nA_R7\nb\nB_R7\n"},
        {"the end line without a final line end", "cat <<EOF\nx\nEOF", "cat <<EOF_R7\nx\nEOF_R7"},
    };
    // Only the catalog is set, so every %Catalog% in these scripts becomes "c".
    RegistrationFields fields;
    fields.catalog = "c";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // fixedPart is passed as the source of the marker's random part.
        EXPECT_EQ(c.want, str(fillRegistrationScript(Str(c.script), fields, fixedPart)));
    }
}

// The source yields "", then "R7", then "Q9". The empty part is refused and so is R7, because the
// catalog text holds R7, so Q9 is used.
TEST(RegistrationFillTest, TheMarkersRandomPartOccursNowhereElse) {
    RegistrationFields fields;
    fields.catalog = "a line holding R7";
    std::vector<std::string> parts = {"", "R7", "Q9"};
    size_t next = 0;
    // After the first fill has used three draws, this source gives "R7" from then on.
    auto drawn = [&parts, &next] { return next < parts.size() ? parts[next++] : "R7"; };
    EXPECT_EQ("cat <<EOF_Q9\na line holding R7\nEOF_Q9\n",
              str(fillRegistrationScript(Str("cat <<EOF\n%Catalog%\nEOF\n"), fields, drawn)));
    // A source that never gives a usable part: no script at all.
    EXPECT_EQ("",
              str(fillRegistrationScript(Str("cat <<EOF\n%Catalog%\nEOF\n"), fields, fixedPart)));
    // Two calls draw different markers.
    std::string first = str(fillRegistrationScript(Str("cat <<EOF\nEOF\n"), fields));
    // With no source given, the part is drawn by the fill itself, so two calls on the same script
    // should differ.
    std::string second = str(fillRegistrationScript(Str("cat <<EOF\nEOF\n"), fields));
    EXPECT_NE(first, second);
    // The marker is still appended to the delimiter in place, so the text begins with "cat
    // <<EOF_".
    EXPECT_EQ(0u, first.find("cat <<EOF_")) << first;
}

// The built-in configuration with the Linux entries, a local server whose BIN location holds
// the stand-in tools in bin/, and a server database directory.
class RegistrationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // set_status_callback hands back the previous callback, and TearDown restores it.
        previousStatus_ = set_status_callback(&RegistrationRunTest::record);
        // The line list is static and shared by every test, so it must be cleared before each one.
        shown().clear();
        argInfo.config = Configuration(config_data);
        ASSERT_EQ(1, argInfo.config.addFile(Str((kSource + "/config/linux.cfg").c_str())));
        argInfo.config.define("generic", "Port", "94");
        ASSERT_EQ(0, runShell("mkdir -p " + tree_ / "kestal/bin" + " " + tree_ / "db/db" +
                              " && cp " + kSource + "/tools/nsfind " + kSource +
                              "/tools/objinvoke " + tree_ / "kestal/bin")
                         .status);
        // Points BIN at kestal, so the copied tools sit in that location's bin/, and ZEVDB at db.
        InstallType(Str("BIN")).setPath(Str((tree_ / "kestal").c_str()));
        InstallType(Str("ZEVDB")).setPath(Str((tree_ / "db").c_str()));
        server_ = new InstallHost(localName(), "linux-x86_64", nullptr, ACCESS_DEFAULT);
    }
    // The host is deleted before the callback is restored.
    void TearDown() override {
        delete server_;
        set_status_callback(previousStatus_);
    }

    // Without region.tmpl the database is not set up, and nsfind finds no installation object (see
    // NoInstallationObjectIsAFailure).
    void setUpDatabase() { std::ofstream(tree_ / "db/db/region.tmpl") << "region\n"; }
    // The built-in registration script is the translation of @SetAttrs@ for this server.
    Str script() const { return argInfo.config.translate(server_, Str("@SetAttrs@"), false); }
    std::vector<RegistryCall> registry() const { return readRegistry(tree_ / "db/registry"); }

    // The registry received the catalog, the variables and the locations of fields as given.
    static void expectStoredAsGiven(const std::vector<RegistryCall>& calls,
                                    const RegistrationFields& fields) {
        // toolStrings reports through ok whether the argument parsed, so ok is checked after each
        // call.
        bool ok = false;
        EXPECT_EQ((std::vector<std::string>{str(fields.catalog)}),
                  toolStrings(lastArgument(calls, "1.1.7", "_set_catalog"), &ok));
        EXPECT_TRUE(ok);
        // The variables are stored with one line end before and one after, matching the
        // "{\"\n%Variables%\n\"}" pattern of the fill cases.
        EXPECT_EQ((std::vector<std::string>{"\n" + str(fields.variables) + "\n"}),
                  toolStrings(lastArgument(calls, "1.1.7", "_set_data"), &ok));
        EXPECT_TRUE(ok);
        // The locations are compared as raw text, not parsed into strings.
        EXPECT_EQ(str(fields.locations), lastArgument(calls, "1.1.7", "_set_locations"));
    }

    // A function-local static, because record is a plain function with no object to hold the
    // lines.
    static std::vector<std::string>& shown() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Returns 0 after storing each status line.
    static int record(const char* text) {
        shown().push_back(text);
        return 0;
    }

    TempTree tree_;
    LogCapture log_;
    InstallHost* server_ = nullptr;
    StatusCallback previousStatus_ = nullptr;
};

TEST_F(RegistrationRunTest, RegistryHoldsTheValuesAsGiven) {
    setUpDatabase();
    RegistrationFields fields;
    // The values mix quotes, apostrophes, backslashes, a line end and a field name, so that each
    // place's escaping is exercised through the real shell.
    fields.catalog = "KRX:description:Server \"x\" %Locations% back\\slash\nKRX:revision:3'2\n";
    fields.locations = "{ 1 { \"server1\" \"/opt/k/bin \" \"BIN\" \"linux-x86_64\" "
                       "\"/cd/CFG/FILE1.CFG\" \"installed\" } }";
    fields.revision = "3.2'1\"x\\y";
    fields.patchIds = strs({"p'2", "p\"1"});
    fields.variables = "generic A\nEOF\n\"quoted\" \\ %revision%\n%%\n";

    ASSERT_TRUE(runRegistration(*server_, fillRegistrationScript(script(), fields)));
    // A successful run shows exactly two status lines: the start message and "finished.\n".
    EXPECT_EQ((std::vector<std::string>{"Registering installation information...", "finished.\n"}),
              shown());

    std::vector<RegistryCall> calls = registry();
    bool ok = false;
    bool found = false;
    EXPECT_EQ((std::vector<std::string>{"3.2'1\"x\\y"}),
              toolStrings(lastArgument(calls, "1.1.7", "_set_revision", &found), &ok));
    EXPECT_TRUE(found && ok);
    expectStoredAsGiven(calls, fields);
    // Only the first two of the three media strings are checked: the platform and this host's
    // name.
    std::vector<std::string> media = toolStrings(lastArgument(calls, "1.1.7", "_set_media"), &ok);
    ASSERT_EQ(3u, media.size());
    EXPECT_EQ("linux-x86_64", media[0]);
    EXPECT_EQ(str(localName()), media[1]);

    // The patch ids end the set_values argument: their count 2, then each id as a quoted token in
    // the given order, then the closing braces.
    std::vector<ToolToken> names = toolTokens(lastArgument(calls, "1.1.2", "set_values"), &ok);
    EXPECT_TRUE(ok);
    std::vector<ToolToken> tail(names.end() - 8, names.end());
    EXPECT_EQ((std::vector<ToolToken>{{false, "{"},
                                      {false, "2"},
                                      {true, "p'2"},
                                      {true, "p\"1"},
                                      {false, "}"},
                                      {false, "}"},
                                      {false, "}"},
                                      {false, "}"}}),
              tail);
}

// Every field that stands in a here-document of the built-in script, given lines that would
// end it early and run commands as root: the shell ends each here-document only at the run's
// marker, and the registry receives the values as given.
TEST_F(RegistrationRunTest, NoValueEndsAHereDocument) {
    setUpDatabase();
    // Each field tries to end its here-document with an EOF line and touch its own canary file; a
    // canary that exists means a command escaped.
    const std::string canary = tree_ / "canary";
    RegistrationFields fields;
    fields.catalog =
        ("KRX:id:ZZ\nEOF\ntouch " + canary + ".catalog\ncat >/dev/null <<'EOF'\n:1\n").c_str();
    // The first line of the variables is the one line the X prefix does not cover.
    fields.variables = ("EOF\n;touch " + canary + ".variables\n%%\n").c_str();
    fields.locations = ("{ 0 }\nEOF\ntouch " + canary + ".locations\ncat <<'EOF'").c_str();

    EXPECT_TRUE(runRegistration(*server_, fillRegistrationScript(script(), fields))) << log_.text();
    for (const char* field : {".catalog", ".variables", ".locations"})
        EXPECT_NE(0, access((canary + field).c_str(), F_OK)) << field << " ran:\n" << log_.text();

    expectStoredAsGiven(registry(), fields);
}

// An empty Str is what the fill returns when it draws no usable marker, and it is reported by its
// own message.
TEST_F(RegistrationRunTest, AnEmptyScriptIsAFailure) {
    EXPECT_FALSE(runRegistration(*server_, Str()));
    EXPECT_EQ((std::vector<std::string>{"Registering installation information...",
                                        "failed: the registration script could not be filled "
                                        "in\n"}),
              shown());
}

// Without setUpDatabase the script exits with status 1, and the registry must stay empty.
TEST_F(RegistrationRunTest, NoInstallationObjectIsAFailure) {
    // No region template: the database is not set up and nsfind finds nothing.
    RegistrationFields fields;
    fields.locations = "{ 0 }";
    EXPECT_FALSE(runRegistration(*server_, fillRegistrationScript(script(), fields)));
    ASSERT_EQ(2u, shown().size());
    EXPECT_EQ("failed: the registration script ended with status 1 (No installation object was "
              "found: nothing was registered.)\n",
              shown()[1]);
    // The same failure is also written to the log.
    EXPECT_NE(std::string::npos, log_.text().find("Registration failed: the registration script "
                                                  "ended with status 1"));
    EXPECT_TRUE(registry().empty());
}

// The Shell setting chooses the program that runs the script, and its exit status is reported.
TEST_F(RegistrationRunTest, ShellFailures) {
    struct Case {
        const char* why;
        const char* shell;
        const char* script;
        const char* want;
    };
    const Case cases[] = {
        {"the script's own status", "/bin/sh", "echo partial; exit 3\n",
         "failed: the registration script ended with status 3\n"},
        {"a syntax error", "/bin/sh", "if then\n",
         "failed: the registration script ended with status 2"},
        {"no such shell", "/nonexistent/sh", "echo never\n",
         "failed: the registration script ended with status 127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        shown().clear();
        argInfo.config.define("generic", "Shell", c.shell);
        EXPECT_FALSE(runRegistration(*server_, Str(c.script)));
        ASSERT_EQ(2u, shown().size());
        // Only the start of the second line is checked, so text after the status is allowed in the
        // last two rows.
        EXPECT_EQ(0u, shown()[1].rfind(c.want, 0)) << shown()[1];
    }
}

TEST_F(RegistrationRunTest, StandInToolCopiesOnTheMediaMatchTheTools) {
    for (const char* tool : {"nsfind", "objinvoke"}) {
        SCOPED_TRACE(tool);
        std::string original = kSource + "/tools/" + tool;
        std::string copy = kSource + "/media/sample/package-src/FILE1/bin/" + tool;
        EXPECT_EQ(0, runShell("cmp " + original + " " + copy + " && test -x " + copy).status);
    }
}

} // namespace
