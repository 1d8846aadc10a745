// InstallType and InstallTypeData: the table, index "id" lines, locations with '!', the
// installation password, chains, dump, BaseName, fillInOption and the location check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "ConfigTestSupport.h"
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"

namespace {

// Every test names its own types, since the table is the run's and only grows.
InstallType typeFromLine(const char* name, const char* label, const char* role, const char* add,
                         const char* options, const char* env = "", const char* chain = "") {
    // A name written as @X@ marks a variable, and its table entry is looked up without both '@'.
    // For example, "@ItRN@" first gives "ItRN@" and then, cut to its length 5 less one, "ItRN".
    // The full "@ItRN@" still goes to init as the first field.
    const char* bare = name[0] == '@' ? name + 1 : name;
    Str bareName(bare);
    if (name[0] == '@')
        bareName = Str(bare, static_cast<int>(std::strlen(bare)) - 1);
    InstallType type(bareName);
    Str fields[7] = {name, label, role, add, options, env, chain};
    // The seven fields follow the order of an index id line. init answers 1 when it filled the
    // entry; the later tests show it answers 0 for an invalid type or for fields naming another
    // type.
    EXPECT_EQ(1, type.init(fields));
    return type;
}

std::string choicesOf(InstallType type) {
    // Choices are joined with '|' so that a row can compare them as one string; an empty choice
    // shows as two adjacent bars.
    std::string all;
    for (int i = 0; i < type.myChoices().length(); i++)
        all += std::string(i ? "|" : "") + type.myChoices()[i].chars();
    return all;
}

std::string printed(InstallType type) {
    // Gives the stream form, such as "InstallType(ItDB, Database, , 1)", which the tests compare
    // whole.
    std::ostringstream out;
    out << type;
    return out.str();
}

TEST(InstallTypeTest, LookupAppendsOnlyForAnUnknownName) {
    // Counts are taken relative to the current size, since earlier tests have already added to the
    // shared table.
    int before = InstallType::entries().length();
    // A lookup by name alone answers -1 for an unknown name and appends nothing; only constructing
    // an InstallType from the name adds an entry.
    EXPECT_EQ(-1, InstallType::id("ItNew"));
    EXPECT_EQ(before, InstallType::entries().length());
    InstallType first(Str("ItNew"));
    EXPECT_EQ(before + 1, InstallType::entries().length());
    // A new entry goes to the end, so its id is the old length, and building it again from the
    // same name finds that entry.
    EXPECT_EQ(before, first.myId());
    EXPECT_EQ(first.myId(), InstallType(Str("ItNew")).myId());
    EXPECT_EQ(first.myId(), InstallType::id("ItNew"));
    EXPECT_EQ(before + 1, InstallType::entries().length());
    // A fresh entry starts disabled and with an empty location.
    EXPECT_EQ(0, first.enabled());
    EXPECT_EQ(first.myPath(), "");
}

TEST(InstallTypeTest, InvalidTypeAnswersNothing) {
    InstallType invalid;
    EXPECT_FALSE(invalid.valid());
    EXPECT_EQ(0, invalid.enabled());
    EXPECT_EQ(0, invalid.variable());
    EXPECT_EQ(0, invalid.forceInstall());
    EXPECT_EQ(invalid.dump(), "");
    Str fields[7];
    // init fills nothing for an invalid type and answers 0.
    EXPECT_EQ(0, invalid.init(fields));
    int before = InstallType::entries().length();
    // Setting either path on an invalid type must not create an entry.
    invalid.setPath("/x");
    invalid.setDefaultPath("/x");
    EXPECT_EQ(before, InstallType::entries().length());
    EXPECT_EQ("InstallType(Bogus!)", printed(invalid));
    EXPECT_EQ(InstallTypeData().name(), " bogus baby!");
}

TEST(InstallTypeTest, TrailingBangForcesReinstallation) {
    InstallType bin(Str("ItBIN"));
    // A final '!' is cut off and sets the force flag, and the rest becomes the location; here,
    // with no default yet, it becomes the default too.
    bin.setPath("/usr/local/bin!");
    EXPECT_EQ(bin.myPath(), "/usr/local/bin");
    EXPECT_EQ(bin.myDefault(), "/usr/local/bin");
    EXPECT_EQ(1, bin.forceInstall());
    EXPECT_EQ(1, bin.enabled());
    // A later value without '!' clears the force flag again.
    bin.setPath("/opt/bin");
    EXPECT_EQ(0, bin.forceInstall());
    EXPECT_EQ(bin.myPath(), "/opt/bin");
    bin.disable();
    EXPECT_EQ(0, bin.enabled());
    // A lone '!' gives an empty location that still forces reinstallation.
    bin.setPath("!");
    EXPECT_EQ(bin.myPath(), "");
    EXPECT_EQ(1, bin.forceInstall());
}

TEST(InstallTypeTest, IpSetsTheInstallationPasswordOnlyAndNeverLogsIt) {
    Str savedPassword = argInfo.installPassword;
    InstallType ip(Str("IP"));
    LogCapture log;
    // For the type named IP, the value goes to argInfo.installPassword instead of the location,
    // and only a fixed line without the value is logged.
    ip.setPath("s3cr3t-word");
    EXPECT_EQ(argInfo.installPassword, "s3cr3t-word");
    EXPECT_EQ(ip.myPath(), "");
    EXPECT_EQ(0, ip.enabled());
    EXPECT_EQ(1, log.count("Set install password\n"));
    // dump may give a null chars(), so the search runs only on non-null text.
    EXPECT_EQ(std::string::npos, ip.dump().chars() ? std::string(ip.dump().chars()).find("s3cr3t")
                                                   : std::string::npos);
    EXPECT_EQ(std::string::npos, log.text().find("s3cr3t"));
    // An empty value leaves the stored password as it was but enables the type.
    ip.setPath("");
    EXPECT_EQ(argInfo.installPassword, "s3cr3t-word");
    EXPECT_EQ(1, ip.enabled()); // an empty value behaves as for any other type
    // argInfo is shared by all tests, so the password is put back.
    argInfo.installPassword = savedPassword;
}

TEST(InstallTypeTest, TheInstallationPasswordIsNotHandedAlongAChain) {
    Str savedPassword = argInfo.installPassword;
    Str fields[7] = {"IP", "Installation password", "server", "", "", "", "ItAfterIP"};
    InstallType ip(Str("IP"));
    ip.init(fields);
    // The password lands in argInfo, yet the chained ItAfterIP gets neither a location nor its
    // enabled flag from it.
    ip.setPath("chained-s3cret");
    EXPECT_EQ(argInfo.installPassword, "chained-s3cret");
    InstallType after(Str("ItAfterIP"));
    EXPECT_EQ(after.myPath(), "");
    EXPECT_EQ(0, after.enabled());
    ip.setPath(""); // an empty value is a location like any other, and travels on
    EXPECT_EQ(1, after.enabled());
    argInfo.installPassword = savedPassword;
}

TEST(InstallTypeTest, ChainsPassTheLocationOn) {
    InstallType a = typeFromLine("ItA", "A", "both", "", "", "", "ItB");
    InstallType b = typeFromLine("ItB", "B", "both", "", "", "", "ItC");
    InstallType self = typeFromLine("ItSelf", "S", "both", "", "", "", "ItSelf");
    LogCapture log;
    // The value passes along ItA, ItB and ItC with its '!' effect, so ItB ends with /one and the
    // force flag, and ItC is created on the way.
    a.setPath("/one!");
    EXPECT_EQ(b.myPath(), "/one");
    EXPECT_EQ(1, b.forceInstall());
    InstallType c(Str("ItC")); // created by the chain
    EXPECT_EQ(c.myPath(), "/one");
    EXPECT_EQ(1, c.enabled());
    // A type chained to itself takes the value and stops without reporting a loop.
    self.setPath("/self");
    EXPECT_EQ(self.myPath(), "/self");
    // A default also travels the chain but leaves the locations set before untouched.
    a.setDefaultPath("/dflt");
    EXPECT_EQ(c.myDefault(), "/dflt");
    EXPECT_EQ(c.myPath(), "/one");
    EXPECT_EQ(0, log.count("Chain loop detected!"));
}

TEST(InstallTypeTest, ChainCycleStopsAfter100Links) {
    InstallType ping = typeFromLine("ItPing", "Ping", "server", "", "", "", "ItPong");
    InstallType pong = typeFromLine("ItPong", "Pong", "server", "", "", "", "ItPing");
    LogCapture log;
    // ItPing and ItPong chain to each other, so the walk stops at its link limit. The loop is
    // logged once, naming the starting type with its location and flag.
    ping.setPath("/loop");
    EXPECT_EQ(ping.myPath(), "/loop");
    EXPECT_EQ(pong.myPath(), "/loop");
    EXPECT_EQ(1, log.count("Chain loop detected! InstallType(ItPing, Ping, /loop, 1)\n"));
    // A chain of exactly 100 links is followed to its end without the message.
    std::string previous;
    // The types are built from ItLink100 back to ItLink0, so each line can name the already made
    // next link. ItLink100 gets an empty chain because previous is still empty at i=100.
    for (int i = 100; i >= 0; i--) {
        std::string name = "ItLink" + std::to_string(i);
        typeFromLine(name.c_str(), "L", "both", "", "", "", previous.c_str());
        previous = name;
    }
    log.clear();
    InstallType(Str("ItLink0")).setPath("/far");
    EXPECT_EQ(InstallType(Str("ItLink100")).myPath(), "/far");
    EXPECT_EQ(0, log.count("Chain loop detected!"));
    // One link more and the last type is not reached.
    typeFromLine("ItLink100", "L", "both", "", "", "", "ItLink101");
    InstallType(Str("ItLink0")).setPath("/farther");
    EXPECT_EQ(InstallType(Str("ItLink100")).myPath(), "/farther");
    EXPECT_EQ(InstallType(Str("ItLink101")).myPath(), "");
    EXPECT_EQ(1, log.count("Chain loop detected! InstallType(ItLink0, "));
}

TEST(InstallTypeDataTest, IdLinesFillTheEntry) {
    const struct {
        const char* why;
        const char* options;
        const char* choices;
        const char* dflt;
    } rows[] = {
        {"two absolute choices, the first is the default", "choices=/a/b,/c/d", "/a/b|/c/d",
         "/a/b"},
        {"# stands for :", "choices=C#/x,D#/y", "C:/x|D:/y", "C:/x"},
        {"a trailing comma stays on the last choice", "choices=/a,/b,", "/a|/b,", "/a"},
        {"adjacent commas give an empty choice", "choices=/a,,/b", "/a||/b", "/a"},
        {"default= to the end of the options", "x=1 default=/opt/k", "", "/opt/k"},
        {"neither: empty default", "other=1", "", ""},
    };
    // n gives each row a type of its own, since a repeated line keeps the first default (see the
    // next test).
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::string name = "ItLine" + std::to_string(n++);
        // The add field @Arch@ is kept verbatim, and the role "client" reads back as validFor 2.
        InstallType type = typeFromLine(name.c_str(), "Label", "client", "@Arch@", row.options);
        EXPECT_EQ(row.choices, choicesOf(type));
        EXPECT_EQ(type.myDefault(), row.dflt);
        EXPECT_EQ(type.myLabel(), "Label");
        EXPECT_EQ(type.myAdd(), "@Arch@");
        EXPECT_EQ(2, type.validFor());
    }
}

TEST(InstallTypeDataTest, RepeatedLineKeepsTheDefaultAndRolesOnlyChangeWhenKnown) {
    InstallType type = typeFromLine("ItRepeat", "First", "server", "", "default=/first");
    LogCapture log;
    // A second line for the same type replaces the label but keeps the first default and logs
    // that. The unknown role "nonsense" leaves validFor at the 1 that "server" gave.
    typeFromLine("ItRepeat", "Second", "nonsense", "", "default=/second");
    EXPECT_EQ(type.myDefault(), "/first");
    EXPECT_EQ(type.myLabel(), "Second");
    EXPECT_EQ(1, type.validFor());
    EXPECT_EQ(1, log.count("Keeping dflt for ItRepeat of /first\n"));

    // Fields naming a type other than the entry's own are refused with 0 and change nothing.
    Str other[7] = {"ItSomethingElse", "x", "both", "", "", "", ""};
    EXPECT_EQ(0, type.init(other));
    EXPECT_EQ(type.myLabel(), "Second");
}

TEST(InstallTypeDataTest, DumpWritesTheSevenFieldsBack) {
    // An empty role dumps as "both", and the variable's name is written back with its '@' signs.
    InstallType variable = typeFromLine("@ItRN@", "Region name", "", "", "default=north");
    EXPECT_EQ(1, variable.variable());
    EXPECT_EQ(variable.dump(), "@ItRN@:Region name:both::default=north::");

    InstallType located =
        typeFromLine("ItDB", "Database", "server", "@Arch@", "choices=C#/db,/b", "E=1;", "ItLIB");
    // Choices are dumped in their index form with '#', not the ':' it stands for.
    EXPECT_EQ(located.dump(), "ItDB:Database:server:@Arch@:choices=C#/db,/b:E=1;:ItLIB");
    // The dump is again a line that fills an entry the same way.
    InstallType copy(Str("ItDBCopy"));
    Str fields[7] = {"ItDBCopy",         "Database", "server", "@Arch@",
                     "choices=C#/db,/b", "E=1;",     "ItLIB"};
    copy.init(fields);
    EXPECT_EQ(choicesOf(copy), choicesOf(located));
    EXPECT_EQ(copy.myDefault(), located.myDefault());
    // The location part is empty because no location was ever set for ItDB.
    EXPECT_EQ("InstallType(ItDB, Database, , 1)", printed(located));
}

TEST(InstallTypeTest, BaseNameKeepsTheLastSlash) {
    const struct {
        const char* path;
        const char* want;
    } rows[] = {{"/usr/local/bin", "/bin"}, {"bin", "bin"}, {"/usr/", "/"}, {"", ""}, {"/", "/"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(BaseName(row.path), row.want);
    }
}

class FillInOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // argInfo is global, so config, host and password are saved and put back. The test
        // configuration is what turns @TmpDir@ into /tmp below.
        savedConfig = argInfo.config;
        savedHost = argInfo.host;
        savedPassword = argInfo.installPassword;
        argInfo.config = Configuration(config_data);
        argInfo.host = "";
    }
    void TearDown() override {
        argInfo.config = savedConfig;
        argInfo.host = savedHost;
        argInfo.installPassword = savedPassword;
    }
    static std::string fill(const char* option, const char* prefix) {
        std::string text(option);
        // fillInOption returns either the buffer it was given or a separately allocated one, and
        // only the latter is freed.
        char* result = fillInOption(&text[0], prefix);
        std::string filled(result);
        if (result != &text[0])
            std::free(result);
        return filled;
    }
    Configuration savedConfig;
    Str savedHost, savedPassword;
};

TEST_F(FillInOptionTest, BuildsDialogItemTexts) {
    typeFromLine("FoBIN", "Binaries in @TmpDir@", "server", "", "default=/usr/local/kestal/bin");
    typeFromLine("FoDB", "Database", "server", "", "choices=/var/db,rel/db");
    typeFromLine("@FoRN@", "Region", "server", "", "default=north");
    typeFromLine("FoREL", "Relative", "server", "", "default=rel/x");
    typeFromLine("FoHOST", "Host path", "server", "", "choices=/a#b,/c");
    // Each row traces one rule. The label is translated, and the prefix goes before absolute
    // values only (rel/db and rel/x stay bare). A prefix ending in '!' gives prefix plus BaseName
    // of the default, so /opt! and /usr/local/kestal/bin give /opt/bin. A given :N is kept,
    // choices get :0 appended, and a ':' inside a value is written as \:.
    const struct {
        const char* option;
        const char* prefix;
        const char* want;
    } rows[] = {
        {"-LFoBIN", "", "-LFoBIN:Binaries in /tmp:/usr/local/kestal/bin:"},
        {"-LFoBIN", "/opt", "-LFoBIN:Binaries in /tmp:/opt/usr/local/kestal/bin:"},
        {"-LFoBIN:4", "/opt!", "-LFoBIN:Binaries in /tmp:/opt/bin:4"},
        {"-LFoBIN:", "", "-LFoBIN::::"}, // a colon with nothing after it is part of the name
        {"-LFoDB", "/p", "-LFoDB:Database:/p/var/db,rel/db:0:"},
        {"-G@FoRN@:1", "/p", "-G@FoRN@:Region:north:1"},
        {"-LFoREL", "/p", "-LFoREL:Relative:rel/x:"},
        // A ':' of a choice (a '#' in the index) is part of it, as is one of the prefix.
        {"-LFoHOST", "/p", "-LFoHOST:Host path:/p/a\\:b,/p/c:0:"},
        {"-LFoBIN", "/o:p", "-LFoBIN:Binaries in /tmp:/o\\:p/usr/local/kestal/bin:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        EXPECT_EQ(row.want, fill(row.option, row.prefix));
    }
}

TEST_F(FillInOptionTest, OptionWithoutDashComesBackUnchanged) {
    char text[] = "PLAIN";
    // Text not starting with '-' comes back as the very same pointer, so nothing needs freeing.
    EXPECT_EQ(text, fillInOption(text, "/p"));
}

TEST_F(FillInOptionTest, ServerNameFallsBackToTheLocalName) {
    // ZEV_NAME is filled with argInfo.host when that is set, and otherwise with localName().
    argInfo.host = "alpha";
    EXPECT_EQ("-GZEV_NAME::alpha:", fill("-GZEV_NAME", ""));
    argInfo.host = "";
    std::string local = fill("-GZEV_NAME", "");
    EXPECT_EQ(std::string("-GZEV_NAME::") + localName().chars() + ":", local);
    EXPECT_FALSE(localName().empty());
}

TEST_F(FillInOptionTest, NeverShowsTheInstallationPassword) {
    // @IP@ appears in the label, the default and the option itself, yet neither the filled text
    // nor the log may contain the password.
    typeFromLine("IP", "Password @IP@", "server", "", "default=@IP@");
    argInfo.installPassword = "hunter2";
    LogCapture log;
    std::string text = fill("-GIP:@IP@", "");
    EXPECT_EQ(std::string::npos, text.find("hunter2")) << text;
    EXPECT_EQ(std::string::npos, log.text().find("hunter2"));
}

TEST(UnsafeLocationsTest, RefusesLocationsThatCouldChangeTheShellCommand) {
    const struct {
        const char* name;
        const char* value;
        bool refused;
    } rows[] = {
        {"UlPlain", "/usr/local/kestal-3.2/bin_x,y:z@A@%=+", false},
        {"UlForced", "/opt/k!", false},
        {"UlSemicolon", "/opt/k;rm -rf /", true},
        {"UlDollar", "/opt/$(id)", true},
        {"UlBlank", "/opt/my dir", true},
        {"UlQuote", "/opt/'k'", true},
        {"UlNewline", "/opt/k\nid", true},
        {"UlBangInside", "/opt/!k", true},
        {"UlStar", "/opt/*", true},
    };
    // Only a final '!' is allowed, so /opt/k! passes while /opt/!k is refused. The first row uses
    // every accepted character.
    for (const auto& row : rows) {
        // Locations set directly, without an index line, are checked as well.
        InstallType(Str(row.name)).setPath(row.value);
    }
    Str savedPassword = argInfo.installPassword;
    // IP's value is a password rather than a location, so it is never listed; setting it changes
    // argInfo, hence the restore.
    InstallType(Str("IP")).setPath("pass word; $(x)"); // a secret, never refused
    argInfo.installPassword = savedPassword;
    typeFromLine("@UlVar@", "Free text", "server", "", "default=any text; even this");
    // Each choice is checked on its own, so only /bad dir is refused.
    typeFromLine("UlChoice", "C", "server", "", "choices=/ok,/bad dir");

    // unsafeLocations walks the whole shared table and returns one error text per refused value.
    // Each row is matched by its "as the location of NAME:" part.
    Array<Str> refusals = unsafeLocations();
    std::string all;
    for (int i = 0; i < refusals.length(); i++)
        all += std::string(refusals[i].chars()) + "\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool found =
            all.find(std::string("as the location of ") + row.name + ":") != std::string::npos;
        EXPECT_EQ(row.refused, found) << all;
    }
    EXPECT_NE(std::string::npos, all.find("Error: refusing `/opt/k;rm -rf /' as the location of "
                                          "UlSemicolon: only letters, digits and the characters "
                                          "._/+,:@%=-_ (and a final !) are allowed."));
    // A newline is shown in the message as the escape \012, so the text stays on one line.
    EXPECT_NE(std::string::npos, all.find("`/opt/k\\012id'"));
    EXPECT_NE(std::string::npos, all.find("`/bad dir' as a choice of UlChoice"));
    // Variables reach shell text as locations do (orb_port=@Port@), so they are checked too.
    EXPECT_NE(std::string::npos, all.find("`any text; even this' as the default location of UlVar"));
    EXPECT_EQ(std::string::npos, all.find("pass word"));
}

} // namespace
