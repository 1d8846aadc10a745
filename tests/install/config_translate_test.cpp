// Configuration::translate: resolution order, host-specific entries, install types,
// the installation password, and the bounds that stop loops and growth.
#include <gtest/gtest.h>

#include <string>

#include "ConfigTestSupport.h"
#include "install/Args.h"
#include "install/CommandTimeouts.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"

namespace {

// Gives every test the built-in configuration and a clean argument state, and puts the
// state back afterwards.
class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig = argInfo.config;
        savedHost = argInfo.host;
        savedPassword = argInfo.installPassword;
        savedPhase = argInfo.phase;
        // Each test starts from a Configuration built from config_data, so keys added with define
        // or addData live only until TearDown puts savedConfig back; without that restore, a key,
        // a password or a phase set in one test would carry into the next, since argInfo is shared
        // by every test.
        argInfo.config = Configuration(config_data);
        // "server1" is the name that @ZEV_NAME@ is expected to resolve to in the first test's
        // rows.
        argInfo.host = "server1";
        argInfo.installPassword = "";
        argInfo.phase = PHASE_SERVER;
    }
    void TearDown() override {
        argInfo.config = savedConfig;
        argInfo.host = savedHost;
        argInfo.installPassword = savedPassword;
        argInfo.phase = savedPhase;
    }

    // An install type with a location and an architecture-part template, set through an
    // index "id" line.
    static InstallType makeType(const char* name, const char* path, const char* add,
                                const char* options = "") {
        InstallType type{Str(name)};
        // The seven fields go to init in order: the name, a label, "both", the architecture-part
        // template that yields the part when the type has no location, the options (such as
        // "default=/usr/dflt"), and two empty fields.
        Str fields[7] = {name, "label", "both", add, options, "", ""};
        type.init(fields);
        // An empty path leaves the type without a location; the XlNOPATH and XlDFLT rows show that
        // translate then falls back to the architecture part or to the default option.
        if (*path)
            type.setPath(path);
        // The tests throw the returned copy away and still find the type by name afterwards, so
        // building it is enough to make translate see it.
        return type;
    }

    static Str translate(const InstallHost* host, const char* text) {
        // A null host restricts lookup to the generic entries, and host facts such as @Arch@ are
        // then not available.
        return argInfo.config.translate(host, text);
    }

    Configuration savedConfig;
    Str savedHost, savedPassword;
    Phase savedPhase = PHASE_NONE;
};

struct Row {
    const char* why;
    // The host object is always built, but translate receives null when this field is null.
    const char* hostType; // null: no host
    const char* text;
    const char* want;
};

TEST_F(TranslateTest, ResolvesEntriesForTheHostsInterpreterType) {
    const Row rows[] = {
        {"entry of the host's own type", "hpux10", "@Shell@", "/usr/bin/sh"},
        {"no entry of its own: generic", "mips-irix5", "@Shell@", "/bin/sh"},
        {"no host: generic", nullptr, "@Shell@", "/bin/sh"},
        {"hpux9 gets its mkdir loop", "hpux9", "@mkdirCommand@",
         "(P=`expr \"$MDIR\" : '\\(/\\)'`;IFS=/;set -- $MDIR;for C in $*;do P=\"$P$C\";if [ -n "
         "\"$P\" ] && [ ! -d \"$P\" ];then mkdir \"$P\";fi;P=\"$P/\";done)"},
        {"two rounds", nullptr, "@TransferLog@", "/tmp/kestal.transfer.log"},
        {"host facts", "sunos4", "@HostName@ @Arch@", "hosta sunos4"},
        {"Arch without a host is a store key", nullptr, "[@Arch@]", "[]"},
        {"an at-sign and a digit is no reference", "hpux10", "x@1y@ and @@", "x@1y@ and @@"},
        {"ZEV_NAME is the server name", "hpux10", "@ZEV_NAME@", "server1"},
        {"a reference formed with the text around it", nullptr, "@Half@Dir@", "/tmp"},
        {"unknown key: empty", "hpux10", "<@NoSuchKey@>", "<>"},
    };
    // Half's value is "@Tmp", so "@Half@Dir@" becomes "@Tmp" followed by "Dir@", which is
    // "@TmpDir@", after the first round, and "/tmp" after the second; a reference can be formed
    // from substituted text and the text after it.
    argInfo.config.define("generic", "Half", "@Tmp");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        InstallHost host("hosta", row.hostType, nullptr, ACCESS_DEFAULT);
        EXPECT_EQ(translate(row.hostType ? &host : nullptr, row.text), row.want);
    }
}

TEST_F(TranslateTest, LogsEachRoundOnce) {
    LogCapture log;
    // All instances of one key are replaced in a single round and logged on one line with their
    // count: three @TmpDir@ give one "Substituted 3 instances" line and no other "Substituted "
    // line.
    EXPECT_EQ(translate(nullptr, "@TmpDir@:@TmpDir@:@TmpDir@"), "/tmp:/tmp:/tmp");
    EXPECT_EQ(1, log.count("Substituted 3 instances of @TmpDir@\n"));
    EXPECT_EQ(1, log.count("Substituted "));

    log.clear();
    InstallHost host("hosta", "hpux10", nullptr, ACCESS_DEFAULT);
    translate(&host, "@NoSuchKey@");
    // An unknown key logs three lines in this order: the failed lookup with the host's type, a
    // warning about the empty value, and the substitution count.
    EXPECT_NE(std::string::npos, log.text().find("configuration item unfound: type=hpux10, "
                                                 "id=NoSuchKey\nWarning: empty substitution for "
                                                 "NoSuchKey\nSubstituted 1 instances of "
                                                 "@NoSuchKey@\n"));
    log.clear();
    // Without a host, Arch is not a host fact but an ordinary generic key, and none is defined.
    translate(nullptr, "@Arch@");
    EXPECT_EQ(1, log.count("configuration item unfound: type=generic, id=Arch\n"));
}

TEST_F(TranslateTest, InstallTypesYieldTheirLocationAndArchitecturePart) {
    makeType("XlBIN", "/opt/k/bin", "@Arch@/sub");
    makeType("XlNOPATH", "", "@Arch@");
    makeType("XlDFLT", "", "", "default=/usr/dflt");
    InstallHost host("hosta", "solaris2", nullptr, ACCESS_DEFAULT);
    const struct {
        const InstallHost* host;
        const char* text;
        const char* want;
    } rows[] = {
        {&host, "@XlBIN@", "/opt/k/bin/solaris2/sub"},
        {&host, "@XlBIN+ROOT@", "/opt/k/bin"},
        {nullptr, "@XlBIN@", "/opt/k/bin"},
        {nullptr, "@XlBIN+ROOT@", "/opt/k/bin"},
        {&host, "@XlNOPATH@", "solaris2"}, // no location: the part without a slash
        {&host, "@XlDFLT@", "/usr/dflt"},  // no location: the default
        {&host, "[@XlNone+ROOT@]", "[]"},  // no such type: a store key
        {&host, "@+ROOT@", "@+ROOT@"},     // no reference at all
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(translate(row.host, row.text), row.want);
    }
}

TEST_F(TranslateTest, HostSpecificEnvAndSetAttrsVariants) {
    // BIN's location /opt/k shows up as BINDIR in the Env script, so Env draws on install types as
    // well as configuration entries.
    makeType("BIN", "/opt/k", "");
    InstallHost solaris("hosta", "solaris2", nullptr, ACCESS_DEFAULT);
    InstallHost esix("hosta", "esix4", nullptr, ACCESS_DEFAULT);
    InstallHost irix("hosta", "mips-irix5", nullptr, ACCESS_DEFAULT);
    Str env = translate(&solaris, "@Env@");
    EXPECT_TRUE(env.contains("LD_LIBRARY_PATH=$LIBDIR:/usr/openwin/lib:"));
    EXPECT_TRUE(env.contains("set -a;BINDIR=/opt/k;", 0));
    EXPECT_TRUE(translate(&irix, "@SetAttrs@").contains("nsfind NameRegistry"));
    Str esixScript = translate(&esix, "@SetAttrs@");
    // esix4 gets its own SetAttrs entry, without the NameRegistry lookup that the mips-irix5
    // script carries.
    EXPECT_FALSE(esixScript.contains("NameRegistry"));
    EXPECT_TRUE(esixScript.contains("{ \"cdrom\" \"hosta\" "));
    EXPECT_TRUE(esixScript.contains("/usr/X386/lib"));
}

TEST_F(TranslateTest, InstallPasswordGoesInAsOneQuotedWord) {
    // An install type named IP exists, as it does after argument processing, yet @IP@ still yields
    // the password.
    InstallType ip(Str("IP")); // argument processing creates it; the password still wins
    // The apostrophe tests the quoting: the word is wrapped in single quotes, and each quote
    // inside becomes '\'' (close, escaped quote, reopen), giving 'it'\''s a secret'.
    argInfo.installPassword = "it's a secret";
    InstallHost host("hosta", "hpux10", nullptr, ACCESS_DEFAULT);
    LogCapture log;
    Str command = translate(&host, "PW=@IP@;echo @IP@");
    EXPECT_EQ(command, "PW='it'\\''s a secret';echo 'it'\\''s a secret'");
    // Neither the substitution log nor the configuration and type dumps below may show the
    // password.
    EXPECT_EQ(std::string::npos, log.text().find("secret"));

    // The shell reads the command back, which proves the quoting gives back exactly the typed
    // word, both in PW and after echo.
    ShellRun run = runShell(std::string(command.chars()) + "\nprintf '%s' \"$PW\"\n");
    EXPECT_EQ("it's a secret\nit's a secret", run.out);

    EXPECT_EQ(std::string::npos, std::string(argInfo.config.dump().chars()).find("secret"));
    EXPECT_EQ(std::string::npos, std::string(ip.dump().chars()).find("secret"));
    // With false as the third argument the password is not put in, and @IP@ resolves to nothing,
    // like a missing key.
    EXPECT_EQ(argInfo.config.translate(nullptr, "[@IP@]", false), "[]");
    argInfo.installPassword = "";
    // An empty password gives nothing at all, not an empty quoted word ''.
    EXPECT_EQ(translate(nullptr, "[@IP@]"), "[]");
}

// The password is one quoted word as typed: an at-sign reference inside it is not resolved.
TEST_F(TranslateTest, InstallPasswordIsNotSearchedForReferences) {
    struct Case {
        const char* why;
        const char* password;
        const char* text;
        const char* want;
    } cases[] = {
        {"a known key inside", "p@TmpDir@w", "PW=@IP@", "PW='p@TmpDir@w'"},
        {"an unknown key inside", "@Nothing@", "PW=@IP@", "PW='@Nothing@'"},
        {"its own reference inside", "x@IP@", "PW=@IP@", "PW='x@IP@'"},
        {"other references still resolve", "@TmpDir@", "@IP@ @TmpDir@ @IP@",
         "'@TmpDir@' /tmp '@TmpDir@'"},
        {"a value that holds the reference", "@Shell@", "@Pw@", "'@Shell@'"},
        // The password's reference is consumed whole: its closing at-sign opens nothing.
        {"a name and an at-sign after it", "pw", "@IP@Shell@", "'pw'Shell@"},
        {"its own name after it", "pw", "@IP@IP@", "'pw'IP@"},
        {"a reference after it", "pw", "@IP@Shell@@Shell@", "'pw'Shell@/usr/bin/sh"},
    };
    // Pw's value is @IP@, so the password arrives only in a later round and is still not scanned
    // for references.
    argInfo.config.define("generic", "Pw", "@IP@");
    InstallHost host("hosta", "hpux10", nullptr, ACCESS_DEFAULT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        argInfo.installPassword = c.password;
        EXPECT_EQ(translate(&host, c.text), c.want);
    }
    argInfo.installPassword = "p@TmpDir@w";
    ShellRun run =
        runShell(std::string(translate(&host, "PW=@IP@").chars()) + "\nprintf '%s' \"$PW\"\n");
    EXPECT_EQ("p@TmpDir@w", run.out);
}

TEST_F(TranslateTest, SelfReferenceStopsAfter101Rounds) {
    // Loop grows by one "a" each round and Ping/Pong swap forever, so only the round cap ends
    // them: 101 rounds, each logging one "Substituted " line, then one looping message, with a
    // reference left unresolved.
    argInfo.config.define("generic", "Loop", "a@Loop@");
    argInfo.config.define("generic", "Ping", "@Pong@");
    argInfo.config.define("generic", "Pong", "@Ping@");
    for (const char* text : {"@Loop@", "@Ping@"}) {
        SCOPED_TRACE(text);
        LogCapture log;
        Str result = translate(nullptr, text);
        EXPECT_EQ(1, log.count("Configuration translate ridiculous looping.\n"));
        EXPECT_EQ(101, log.count("Substituted "));
        EXPECT_TRUE(result.contains("@P") || result.contains("@Loop@"));
    }
}

TEST_F(TranslateTest, GrowthStopsAtTheSizeBound) {
    // Each round doubles the number of six-character @Grow@ references. For example, 2^17 copies
    // take 786432 characters, and the next doubling would pass 1048576 (1 << 20). The size bound
    // therefore stops the text long before the 101-round cap, so no looping message appears.
    argInfo.config.define("generic", "Grow", "@Grow@@Grow@");
    LogCapture log;
    Str result = translate(nullptr, "@Grow@");
    EXPECT_LE(result.length(), 1 << 20);
    EXPECT_TRUE(result.contains("@Grow@"));
    EXPECT_EQ(1, log.count("could make the text longer than 1048576 characters"));
    EXPECT_EQ(0, log.count("ridiculous looping"));
}

TEST_F(TranslateTest, ArchitecturePartsThatReferToThemselvesStopAtTheNestingBound) {
    // Architecture parts are expanded by nesting inside one reference rather than by rounds, so
    // these cycles end at the nesting bound, which is logged once, and leave an @Xl reference in
    // the result.
    makeType("XlSELF", "/s", "@XlSELF@");
    makeType("XlPING", "/p", "@XlPONG@");
    makeType("XlPONG", "/q", "@XlPING@");
    InstallHost host("hosta", "hpux10", nullptr, ACCESS_DEFAULT);
    for (const char* text : {"@XlSELF@", "@XlPING@"}) {
        SCOPED_TRACE(text);
        LogCapture log;
        Str result = translate(&host, text);
        EXPECT_EQ(1, log.count("Configuration translate nested too deeply, giving up.\n"));
        EXPECT_TRUE(result.contains("@Xl"));
        // The next call starts afresh.
        EXPECT_EQ(translate(&host, "@Shell@"), "/usr/bin/sh");
    }
}

TEST_F(TranslateTest, CdromIsTheMediaPathOnAHost) {
    ASSERT_EQ(
        1, argInfo.media.reset(localName(), "/srv/media/kestal", "", "linux-x86_64", PHASE_SERVER));
    InstallHost host("hosta", "hpux10", nullptr, ACCESS_DEFAULT);
    EXPECT_EQ(translate(&host, "@CDROM@/install_bundle"), "/srv/media/kestal/install_bundle");
    LogCapture log;
    EXPECT_EQ(translate(nullptr, "[@CDROM@]"), "[]"); // without a host: a store key
    EXPECT_EQ(1, log.count("configuration item unfound: type=generic, id=CDROM\n"));
    // Clearing the media keeps later tests from seeing a media path.
    argInfo.media.reset("", "", "", nullptr, PHASE_SERVER);
}

TEST_F(TranslateTest, LookupReportsTheHostsTypeAndTheSubstitutedValue) {
    InstallHost host("hosta", "hpux9", nullptr, ACCESS_DEFAULT);
    // lookup reports which entry it used: hpux9 has its own Shell entry, so the type is hpux9 and
    // not generic.
    ConfigurationItem item = argInfo.config.lookup(&host, "Shell");
    EXPECT_EQ(item.type, "hpux9");
    EXPECT_EQ(item.id, "Shell");
    EXPECT_EQ(item.value, "/bin/posix/sh");
    EXPECT_EQ(argInfo.config.lookup(nullptr, "TransferLog").type, "generic");
}

// The two waits are optional settings, read at every command: when they are not set, their
// defaults hold without a word in the debug log; a real lookup of a missing key still says so.
TEST_F(TranslateTest, TheWaitsAreLookedUpWithoutNoiseWhenNotSet) {
    LogCapture log;
    // With neither wait configured, both functions return their defaults and write nothing to the
    // log.
    EXPECT_EQ(kDefaultCommandIdleTimeout, commandIdleTimeoutSeconds());
    EXPECT_EQ(kDefaultConnectTimeout, connectTimeoutSeconds());
    EXPECT_EQ("", log.text());

    // addData takes entries as "type key", a value line and a "%%" line; CommandIdleTimeout's
    // value @Idle@ resolves to 7, so the setting passes through substitution.
    argInfo.config.addData("generic CommandIdleTimeout\n@Idle@\n%%\ngeneric Idle\n7\n%%\n");
    EXPECT_EQ(7, commandIdleTimeoutSeconds()) << "the value is substituted";
    log.clear();
    // A direct translate of the same kind of missing key still logs the failed lookup and the
    // warning.
    translate(nullptr, "@ConnectTimeout@");
    EXPECT_EQ(1, log.count("configuration item unfound: type=generic, id=ConnectTimeout\n"));
    EXPECT_EQ(1, log.count("Warning: empty substitution for ConnectTimeout\n"));
}

TEST_F(TranslateTest, FindSettingTakesTheHostsEntryElseTheGenericOne) {
    // Wait has a generic entry that needs substitution and a plain entry for hpux10.
    argInfo.config.addData("generic Wait\n@TmpDir@/w\n%%\nhpux10 Wait\n3\n%%\n");
    InstallHost hpux("hosta", "hpux10", nullptr, ACCESS_DEFAULT);
    InstallHost irix("hostb", "mips-irix5", nullptr, ACCESS_DEFAULT);
    struct Case {
        const InstallHost* host;
        const char* key;
        bool found;
        const char* value; // "kept" when the value is left alone
    } cases[] = {
        {&hpux, "Wait", true, "3"},         // the host's own entry
        {&irix, "Wait", true, "/tmp/w"},    // no entry of its own: the generic one, substituted
        {nullptr, "Wait", true, "/tmp/w"},  // no host: the generic one
        {&hpux, "NoSuchKey", false, "kept"} // missing: no value, no log line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LogCapture log;
        // The value starts as "kept", so a missing key is seen to leave it untouched.
        Str value = "kept";
        EXPECT_EQ(c.found, argInfo.config.findSetting(c.host, c.key, value));
        EXPECT_EQ(Str(c.value), value);
        // findSetting never logs a failed lookup, whether or not the key is found.
        EXPECT_EQ(std::string::npos, log.text().find("unfound")) << log.text();
    }
}

} // namespace
