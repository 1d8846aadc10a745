// args_test.cpp: the command line of the server installer over the sample media:
// options in order, variables, install-type locations, passwords, host names, seed files
// and the dialog's item argument vector.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/DialogItemValue.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"

#include "../WorkingDirectory.h"
#include "LogCapture.h"

#include "platform/krx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string source(const std::string& relative) {
    return std::string(SVRINST_SOURCE_DIR) + "/" + relative;
}

// Both paths are absolute, built once from the build's source directory; the media tests compare
// argInfo.media.path() with kSample character for character.
const std::string kSample = source("media/sample");
const std::string kLinuxCfg = source("config/linux.cfg");

// Copies exactly length() bytes from chars(), so the comparison does not depend on a terminating
// NUL inside the Str.
std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

// One BuildUpArgs run and what it left.
struct ArgsRun {
    // Copied out of the array BuildUpArgs returned; left empty when the call raised before
    // returning one.
    std::vector<std::string> items; // entries 0 .. count-1
    // Whether the entry just past the last counted one, items[count], is a null pointer, as an
    // argument vector needs.
    bool nullTerminated = false;
    int count = 0;
    // True when TryFrame::run returned non-zero, i.e. the call raised instead of returning.
    bool raised = false;
    std::string log;
    std::string err;
    // Read back through c_str() after the call, so an in-place overwrite shows up, and a NUL
    // written into an argument cuts the text there.
    std::vector<std::string> argvAfter; // the argument texts as BuildUpArgs left them
};

// BuildUpArgs reads and fills the global argInfo, which outlives a test; SetUp puts the fields the
// tests check back to empty, and tests that run several cases in a row call SetUp again
// themselves.
class ArgsTest : public ::testing::Test {
protected:
    void SetUp() override {
        argInfo.phase = PHASE_SERVER;
        argInfo.extraValue = 5;
        argInfo.config = Configuration(config_data);
        // An empty media, so a test that gives no -c sees no media left over from an earlier test.
        argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
        argInfo.platformIndex = OperationInfo();
        argInfo.host = "";
        argInfo.rootPassword = "";
        argInfo.installPassword = "";
        argInfo.hosts = Array<Str>();
    }

    // Runs BuildUpArgs with the program name and `args`.
    ArgsRun run(std::vector<std::string> args) {
        // argv[0] is a full path; the tests expect progname and the first item to be only its last
        // component, "svrinst_gui".
        args.insert(args.begin(), "/opt/kestal/bin/svrinst_gui");
        // argv points into the strings of args itself, so whatever BuildUpArgs writes into an
        // argument lands in args and is read back at the end; args must not grow or be reallocated
        // in between.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        // The null entry after the last argument, as main's argv has.
        argv.push_back(nullptr);
        ArgsRun r;
        // Collects the log from here to log.text() below; it must exist before the call to see its
        // lines.
        LogCapture log;
        ::testing::internal::CaptureStderr();
        // Stays null when the call raises, so the item copy below is skipped.
        char** items = nullptr;
        TryFrame frame;
        // The lambda captures by reference: BuildUpArgs writes the item count straight into
        // r.count, even when it raises later.
        r.raised = frame.run([&] {
            items = BuildUpArgs(static_cast<int>(args.size()), argv.data(), &r.count);
        }) != 0;
        // Read on every path, raised or not, so each CaptureStderr is paired with its release.
        r.err = ::testing::internal::GetCapturedStderr();
        r.log = log.text();
        for (const std::string& a : args)
            r.argvAfter.push_back(a.c_str());
        if (items) {
            for (int i = 0; i < r.count; ++i)
                r.items.push_back(items[i]);
            // Reads items[count]; the array is expected to hold count entries plus this
            // terminating one.
            r.nullTerminated = items[r.count] == nullptr;
        }
        return r;
    }

    std::vector<std::string> sampleArgs(std::vector<std::string> more = {}) {
        // -Z comes before -c on purpose: the media is identified as soon as -c is read, and that
        // needs the Linux configuration already loaded (see OptionsActInCommandLineOrder). Extra
        // arguments go after both.
        std::vector<std::string> args = {"-Z", kLinuxCfg, "-c", kSample};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// Exact, whole-string match anywhere in the items; the position is not checked.
bool holds(const std::vector<std::string>& items, const std::string& item) {
    for (const std::string& i : items) {
        if (i == item)
            return true;
    }
    return false;
}

TEST_F(ArgsTest, SampleMediaGivesTheServerItems) {
    ArgsRun r = run(sampleArgs());
    ASSERT_FALSE(r.raised) << r.err;
    // A valid platform index means the media's index was found and read; the log shows why when it
    // was not.
    ASSERT_TRUE(argInfo.platformIndex.IsValid()) << r.log;
    EXPECT_EQ(str(argInfo.progname), "svrinst_gui");
    // The -c value had no host part, so the media is taken as local to this machine.
    EXPECT_EQ(str(argInfo.media.host()), str(localName()));
    EXPECT_EQ(str(argInfo.media.path()), kSample);
    // Entry 0 is the program name, so 11 server items give a count of 12.
    ASSERT_EQ(r.count, 12) << r.log; // the program name and the 11 server items
    EXPECT_TRUE(r.nullTerminated);
    EXPECT_EQ(r.items[0], "svrinst_gui");
    EXPECT_EQ(r.items[1], "-GZEV_NAME:Server host name:" + str(localName()) + ":");
    EXPECT_EQ(r.items[2], "-GRN:Region name:kestal-region:");
    EXPECT_EQ(r.items[4], "-GIP:Installation password::1");
    EXPECT_EQ(r.items[7], "-LZEVDB:Server database:/tmp/kestal/db,/var/spool/kestal/db,"
                          "/usr/local/kestal/db:0:");
    EXPECT_EQ(r.items[11], "-SCreatePaths:Create directories if missing:1:1");
    EXPECT_TRUE(holds(r.items, "-LMAN:Manual pages:/usr/local/kestal/man:")) << r.log;
    EXPECT_EQ(r.err, "");
}

TEST_F(ArgsTest, OptionsActInCommandLineOrder) {
    // -c identifies the media host at once: without the Linux identity line it fails.
    ArgsRun late = run({"-c", kSample, "-Z", kLinuxCfg});
    EXPECT_FALSE(argInfo.platformIndex.IsValid());
    EXPECT_EQ(late.count, 1);
    EXPECT_TRUE(late.nullTerminated);
    EXPECT_EQ(str(argInfo.media.name()), "(null)");

    // The same four arguments in the other order: the media name becomes "<local host>:<path>".
    ArgsRun early = run({"-Z", kLinuxCfg, "-c", kSample});
    EXPECT_TRUE(argInfo.platformIndex.IsValid()) << early.log;
    EXPECT_EQ(str(argInfo.media.name()), str(localName()) + ":" + kSample);
}

TEST_F(ArgsTest, RelativeLocalMediaBecomesAbsolute) {
    // Working directory becomes the source directory; ASSERT stops the test if it could not be
    // entered, instead of resolving "media/sample" against some other directory.
    WorkingDirectory source(SVRINST_SOURCE_DIR);
    ASSERT_TRUE(source.entered());
    ArgsRun r = run({"-Z", kLinuxCfg, "-c", "media/sample"});
    EXPECT_TRUE(argInfo.platformIndex.IsValid()) << r.log;
    // The relative path is resolved against the working directory: source dir + "/media/sample" is
    // exactly kSample.
    EXPECT_EQ(str(argInfo.media.path()), kSample);
}

TEST_F(ArgsTest, HostQualifiedRelativeMedia) {
    // Pushes change into their target directories before they read the media and run the
    // bundle's engine, so a relative path would name something else there.
    const std::string local = str(localName());
    struct Case {
        std::string media;
        // For a refused media the host and path stay the empty values SetUp reset them to.
        std::string host, path; // what the media is reset to; empty host: refused, not reset
        std::string error;
    };
    const Case cases[] = {
        {local + ":media/sample", local, kSample, ""},
        {local + ":./media/sample", local, source("./media/sample"), ""},
        {local + ":" + kSample, local, kSample, ""},
        // Another host (a loopback address: nothing leaves the machine even if it were tried)
        // is never reached: nothing would say what the path is relative to over there.
        {"127.0.0.9:media/sample", "", "",
         "Error: the media path `media/sample' on 127.0.0.9 is relative; give its full path on "
         "that host (127.0.0.9:/...).\n"},
    };
    WorkingDirectory source(SVRINST_SOURCE_DIR);
    ASSERT_TRUE(source.entered());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        // argInfo carries over from the previous case, so each case starts from the fixture's
        // reset state.
        SetUp();
        ArgsRun r = run({"-Z", kLinuxCfg, "-c", c.media});
        EXPECT_EQ(str(argInfo.media.host()), c.host);
        EXPECT_EQ(str(argInfo.media.path()), c.path);
        // The index is read exactly when the media is accepted; the refused loopback case must
        // leave it invalid.
        EXPECT_EQ(argInfo.platformIndex.IsValid(), !c.host.empty()) << r.log;
        EXPECT_EQ(r.err, c.error);
        if (!c.error.empty()) {
            // The refusal comes before the media object is built: its construction line must not
            // appear in the log.
            EXPECT_EQ(r.log.find("Constructing Cdrom obj"), std::string::npos) << r.log;
        }
    }
}

TEST_F(ArgsTest, PathPrefix) {
    struct Case {
        std::vector<std::string> options;
        std::string binItem;
    };
    // A relative -p is ignored (same item as none); with several -p the last absolute one wins
    // ("/a", "rel", "/b" gives /b); a trailing '!' keeps only the defaults' base names, so
    // /usr/local/kestal/man becomes /opt/man; ',' and ':' in the prefix are backslash-escaped in
    // the item.
    std::vector<Case> cases = {
        {{}, "-LMAN:Manual pages:/usr/local/kestal/man:"},
        {{"-p", "relative"}, "-LMAN:Manual pages:/usr/local/kestal/man:"},
        {{"-p", "/opt"}, "-LMAN:Manual pages:/opt/usr/local/kestal/man:"},
        {{"-p", "/a", "-p", "rel", "-p", "/b"}, "-LMAN:Manual pages:/b/usr/local/kestal/man:"},
        {{"-p", "/opt!"}, "-LMAN:Manual pages:/opt/man:"}, // base names of the defaults
        {{"-p", "/opt/a,b:c"}, "-LMAN:Manual pages:/opt/a\\,b\\:c/usr/local/kestal/man:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binItem);
        std::vector<std::string> args = c.options;
        // The prefixes come before the media options, so every -p is read before the locations are
        // built.
        std::vector<std::string> media = sampleArgs();
        args.insert(args.end(), media.begin(), media.end());
        ArgsRun r = run(args);
        EXPECT_TRUE(holds(r.items, c.binItem)) << r.log;
    }
}

TEST_F(ArgsTest, InstallTypeLocations) {
    // Each assignment names an install type: a path enables it, a trailing '!' also forces it and
    // is dropped from the path, an empty value disables it, and FALSE/False and True become the
    // paths "0" and "1".
    ArgsRun r = run(sampleArgs({"ATLOC=/usr/local/bin", "ATNEW=/srv/new!",
                                "ATEMPTY=", "ATFALSE=FALSE", "ATTRUE=True", "ATPLAIN=False"}));
    ASSERT_FALSE(r.raised);
    // InstallType looked up by name reads what BuildUpArgs recorded in the shared
    // InstallType::data.
    InstallType loc(Str("ATLOC")), fresh(Str("ATNEW")), empty(Str("ATEMPTY"));
    EXPECT_EQ(str(loc.myPath()), "/usr/local/bin");
    EXPECT_EQ(loc.enabled(), 1);
    EXPECT_EQ(str(fresh.myPath()), "/srv/new");
    EXPECT_EQ(fresh.forceInstall(), 1);
    EXPECT_EQ(empty.enabled(), 0);
    InstallType no(Str("ATFALSE")), yes(Str("ATTRUE")), plain(Str("ATPLAIN"));
    EXPECT_EQ(str(no.myPath()), "0");
    EXPECT_EQ(no.enabled(), 0);
    EXPECT_EQ(str(yes.myPath()), "1");
    EXPECT_EQ(yes.enabled(), 1);
    EXPECT_EQ(str(plain.myPath()), "0");
}

// What Install sends for a dialog item, read as the dialog reads it: a text entry's value, or
// a menu's choice n.
std::string sentBy(const std::string& item) {
    // A writable, NUL-ended copy, because cutAtItemSeparator and unescapeItemValue change the text
    // in place.
    std::vector<char> text(item.begin(), item.end());
    text.push_back('\0');
    // label is the ':' after the type, value the ':' after the label; an item with fewer than two
    // ':' has no value.
    char* label = std::strchr(text.data(), ':');
    char* value = label ? std::strchr(label + 1, ':') : nullptr;
    if (!value)
        return "(no value in the item)";
    // value now starts after the second ':'; rest is what follows the value's own separator, the
    // menu index for a menu, or null. The loop below relies on cutAtItemSeparator returning null
    // after the last piece.
    char* rest = cutAtItemSeparator(++value, ':');
    std::vector<std::string> pieces;
    for (char* piece = value; piece;) {
        char* next = cutAtItemSeparator(piece, ',');
        unescapeItemValue(piece);
        pieces.push_back(piece);
        piece = next;
    }
    // Only a menu (more than one piece) uses the index: "-LZEVDB:Server
    // database:/srv/db,/tmp/kestal/db,/var/spool/kestal/db,/usr/local/kestal/db:0:" gives four
    // pieces and atoi("0:") = 0, so "/srv/db"; a text item such as "-LMAN:Manual pages:/opt/man!:"
    // has one piece and sends "/opt/man!" whatever follows.
    size_t n = pieces.size() > 1 && rest ? static_cast<size_t>(std::atoi(rest)) : 0;
    // An index past the last piece gives a marker text that no case expects, so the path check
    // fails visibly.
    return n < pieces.size() ? pieces[n] : "(no choice " + std::to_string(n) + ")";
}

// What the dialog shows for a location given on the command line, and what its Set and
// Install send back (the text, or a menu's selected choice) leave the portion as the command
// line did: on at its path (forced again when it ended in '!'), or off. A portion turned off
// shows FALSE, never its path "0"; a menu selects the path given, in place of its choice for
// the same directory or as one of its own in front of them. A ',' or ':' in a location is
// part of it, never the item's separator: a text field stays a text field and a menu gains
// one choice.
TEST_F(ArgsTest, ThePortionsTheDialogSendsBackAreTheCommandLines) {
    // ProcessRest writes into the shared InstallType::data; the copy is put back after the loop so
    // later tests start from the same portions.
    const Array<InstallTypeData> saved = InstallType::data;
    // The Server database's item: this, the choices of its menu, and the selected one's index.
    const std::string menu = "-LZEVDB:Server database:";
    const std::string choices = "/tmp/kestal/db,/var/spool/kestal/db,/usr/local/kestal/db";
    // Example: "ZEVDB=/var/spool/kestal/db!" marks the second choice with '!' and selects index 1;
    // the dialog sends "/var/spool/kestal/db!", which leaves the path without '!', enabled and
    // forced.
    const struct Case {
        const char* arg;
        const char* type;
        std::string item; // the dialog's item argument
        const char* path; // the path after the dialog's value came back
        int enabled;
        int forced;
    } cases[] = {
        {"MAN=FALSE", "MAN", "-LMAN:Manual pages:FALSE:", "0", 0, 0},
        {"MAN=False", "MAN", "-LMAN:Manual pages:FALSE:", "0", 0, 0},
        {"MAN=", "MAN", "-LMAN:Manual pages::", "", 0, 0},
        {"MAN=/opt/man", "MAN", "-LMAN:Manual pages:/opt/man:", "/opt/man", 1, 0},
        {"MAN=/opt/man!", "MAN", "-LMAN:Manual pages:/opt/man!:", "/opt/man", 1, 1},
        {"MAN=0", "MAN", "-LMAN:Manual pages:0:", "0", 1, 0}, // a path, refused by the check
        {"ZEVDB=FALSE", "ZEVDB", menu + "FALSE," + choices + ":0:", "0", 0, 0},
        {"ZEVDB=", "ZEVDB", menu + "," + choices + ":0:", "", 0, 0},
        {"ZEVDB=/tmp/kestal/db", "ZEVDB", menu + choices + ":0:", "/tmp/kestal/db", 1, 0},
        {"ZEVDB=/var/spool/kestal/db", "ZEVDB", menu + choices + ":1:", "/var/spool/kestal/db", 1,
         0},
        {"ZEVDB=/srv/db", "ZEVDB", menu + "/srv/db," + choices + ":0:", "/srv/db", 1, 0},
        {"ZEVDB=/var/spool/kestal/db!", "ZEVDB",
         menu + "/tmp/kestal/db,/var/spool/kestal/db!,/usr/local/kestal/db:1:",
         "/var/spool/kestal/db", 1, 1},
        {"ZEVDB=/tmp/kestal/db!", "ZEVDB",
         menu + "/tmp/kestal/db!,/var/spool/kestal/db,/usr/local/kestal/db:0:", "/tmp/kestal/db", 1,
         1},
        // A ',', ':' or '!' inside a location.
        {"MAN=/srv/a,b", "MAN", "-LMAN:Manual pages:/srv/a\\,b:", "/srv/a,b", 1, 0},
        {"BIN=/srv/a,b", "BIN", "-LBIN:Binaries:/srv/a\\,b:", "/srv/a,b", 1, 0},
        {"MAN=/srv/a:b", "MAN", "-LMAN:Manual pages:/srv/a\\:b:", "/srv/a:b", 1, 0},
        {"MAN=/srv/a,b:c!", "MAN", "-LMAN:Manual pages:/srv/a\\,b\\:c!:", "/srv/a,b:c", 1, 1},
        {"MAN=/srv/a!,b:", "MAN", "-LMAN:Manual pages:/srv/a!\\,b\\::", "/srv/a!,b:", 1, 0},
        {"ZEVDB=/srv/a,b", "ZEVDB", menu + "/srv/a\\,b," + choices + ":0:", "/srv/a,b", 1, 0},
        {"ZEVDB=/srv/a:b", "ZEVDB", menu + "/srv/a\\:b," + choices + ":0:", "/srv/a:b", 1, 0},
        {"ZEVDB=/srv/db,", "ZEVDB", menu + "/srv/db\\,," + choices + ":0:", "/srv/db,", 1, 0},
        {"ZEVDB=/srv/a,b:c!", "ZEVDB", menu + "/srv/a\\,b\\:c!," + choices + ":0:", "/srv/a,b:c", 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        ArgsRun r = run(sampleArgs({c.arg}));
        ASSERT_FALSE(r.raised) << r.err;
        const std::string prefix = std::string("-L") + c.type + ":";
        std::string item;
        // The last item with the prefix is kept; an empty string means no item of that type was
        // produced.
        for (const std::string& i : r.items) {
            if (i.compare(0, prefix.size(), prefix) == 0)
                item = i;
        }
        EXPECT_EQ(c.item, item);

        std::string sent = sentBy(item);
        // title stands as argv[0]; the assignment is built the way the dialog sends it back,
        // type=value.
        std::string title = "Kestal KAP Server Install", assignment = c.type + ("=" + sent);
        char* argv[] = {&title[0], &assignment[0], nullptr};
        // optind is getopt's global cursor, left where the BuildUpArgs parse stopped; it is set
        // back to the first argument before ProcessRest gets this argv.
        optind = 1;
        ProcessRest(2, argv);
        InstallType type{Str(c.type)};
        EXPECT_EQ(c.path, str(type.myPath()));
        EXPECT_EQ(c.enabled, type.enabled());
        EXPECT_EQ(c.forced, type.forceInstall());
    }
    InstallType::data = saved;
}

TEST_F(ArgsTest, ServerName) {
    // ZEV_NAME and zev_name are separate types: only the upper-case one sets the host and logs the
    // change.
    ArgsRun r = run(sampleArgs({"ZEV_NAME=alpha", "zev_name=beta"}));
    EXPECT_EQ(str(argInfo.host), "alpha");
    EXPECT_EQ(str(InstallType(Str("ZEV_NAME")).myPath()), "alpha");
    EXPECT_EQ(str(InstallType(Str("zev_name")).myPath()), "beta");
    EXPECT_NE(r.log.find("Setting zev name to alpha\n"), std::string::npos);
    EXPECT_EQ(r.log.find("Setting zev name to beta"), std::string::npos);
    EXPECT_TRUE(holds(r.items, "-GZEV_NAME:Server host name:alpha:"));

    // -a sets the host and the ZEV_NAME type too.
    ArgsRun a = run({"-a", "gamma", "-Z", kLinuxCfg, "-c", kSample});
    EXPECT_EQ(str(argInfo.host), "gamma");
    EXPECT_EQ(str(InstallType(Str("ZEV_NAME")).myPath()), "gamma");
}

TEST_F(ArgsTest, VariablesAndPasswords) {
    // @...@ names are configuration variables; @RP@ and @IP@ go to the root and install passwords
    // instead.
    ArgsRun r = run(sampleArgs({"@ArgsRegion@=north", "@RP@=r00tSecret", "@IP@=instSecret"}));
    EXPECT_NE(r.log.find("Setting ArgsRegion to north\n"), std::string::npos) << r.log;
    EXPECT_EQ(str(argInfo.config.translate(nullptr, Str("@ArgsRegion@"))), "north");
    EXPECT_EQ(str(argInfo.rootPassword), "r00tSecret");
    EXPECT_EQ(str(argInfo.installPassword), "instSecret");

    ArgsRun viaType = run(sampleArgs({"IP=typedSecret"}));
    EXPECT_EQ(str(argInfo.installPassword), "typedSecret");
    // A password keeps its text: "TRUE" is not turned into "1" as it is for a location.
    ArgsRun spelled = run(sampleArgs({"IP=TRUE"})); // a password is taken as typed
    EXPECT_EQ(str(argInfo.installPassword), "TRUE");

    // None of the passwords may show up in the log, on stderr or in any item.
    for (const ArgsRun* each : {&r, &viaType}) {
        for (const char* secret : {"r00tSecret", "instSecret", "typedSecret"}) {
            EXPECT_EQ(each->log.find(secret), std::string::npos) << each->log;
            EXPECT_EQ(each->err.find(secret), std::string::npos) << each->err;
            for (const std::string& item : each->items)
                EXPECT_EQ(item.find(secret), std::string::npos) << item;
        }
    }

    // Empty assignments leave both passwords empty.
    run(sampleArgs({"@RP@=", "@IP@="}));
    EXPECT_TRUE(argInfo.rootPassword.empty());
    EXPECT_TRUE(argInfo.installPassword.empty());
}

// Once read, a password is overwritten in the process's own arguments, which every user can
// read in /proc/<pid>/cmdline for as long as the run lasts.
TEST_F(ArgsTest, PasswordArgumentsAreOverwrittenOnceRead) {
    // The installer's own argv is checked after the run, through the buffers run() handed it.
    ArgsRun r = run(sampleArgs({"@RP@=r00tSecret", "@IP@=instSecret", "IP=typedSecret",
                                "@ArgsRegion@=north", "BIN=/opt/x", "hosty"}));
    EXPECT_EQ(str(argInfo.rootPassword), "r00tSecret");
    EXPECT_EQ(str(argInfo.installPassword), "typedSecret"); // the later assignment wins
    // Each password is replaced by as many 'x' as it had characters: "r00tSecret" 10, "instSecret"
    // 10, "typedSecret" 11; the other arguments keep their text.
    std::vector<std::string> want =
        sampleArgs({"@RP@=xxxxxxxxxx", "@IP@=xxxxxxxxxx", "IP=xxxxxxxxxxx", "@ArgsRegion@=north",
                    "BIN=/opt/x", "hosty"});
    want.insert(want.begin(), "/opt/kestal/bin/svrinst_gui");
    EXPECT_EQ(r.argvAfter, want);
}

TEST_F(ArgsTest, HostNamesAndOptionScanningStopsAtTheFirstOperand) {
    // After the first operand, everything is a host: "hostx", "=odd", the empty string and "-a",
    // "late" make four.
    ArgsRun r = run(sampleArgs({"hostx", "=odd", "", "-a", "late"}));
    ASSERT_EQ(argInfo.hosts.length(), 4);
    EXPECT_EQ(str(argInfo.hosts[0]), "hostx");
    EXPECT_EQ(str(argInfo.hosts[1]), "=odd");
    EXPECT_EQ(str(argInfo.hosts[2]), "-a"); // no permutation: options after an operand are operands
    EXPECT_EQ(str(argInfo.hosts[3]), "late");
    // "-a late" came after an operand, so no host name was set.
    EXPECT_TRUE(argInfo.host.empty());
    EXPECT_NE(r.log.find("Adding `hostx' to the install host list.\n"), std::string::npos);

    // The fixture's SetUp is not called here, so the list from the first run is cleared by hand.
    argInfo.hosts = Array<Str>();
    // "--" ends the options; "-a" and "x" become the two hosts.
    ArgsRun dashes = run({"-Z", kLinuxCfg, "-c", kSample, "--", "-a", "x"});
    EXPECT_EQ(argInfo.hosts.length(), 2);
}

// The unknown letter is reported on stderr and in the log, and the parse goes on to the options
// after it.
TEST_F(ArgsTest, UnknownOptionGoesOn) {
    ArgsRun r = run({"-x", "-Z", kLinuxCfg, "-c", kSample});
    EXPECT_NE(r.err.find("Unknown option was passed: x\n"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("Unknown option was passed: x\n"), std::string::npos);
    EXPECT_TRUE(argInfo.platformIndex.IsValid());
}

TEST_F(ArgsTest, UnknownOptionLineNamesTheLetter) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"a letter it does not know", {"-q"}, "Unknown option was passed: q\n"},
        {"a known letter at the end without its value", {"-p"}, "Unknown option was passed: p\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ArgsRun r = run(c.args);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_NE(r.log.find(c.line), std::string::npos) << r.log;
        EXPECT_EQ(r.err.find("passed: ?"), std::string::npos) << r.err;
    }
}

TEST_F(ArgsTest, NamedIndex) {
    // Text after ':' in the -i name is dropped and the KRX index is read from the media.
    ArgsRun colonRest = run(sampleArgs({"-i", "KRX:ignored"}));
    EXPECT_FALSE(colonRest.raised) << colonRest.err;
    EXPECT_TRUE(argInfo.platformIndex.IsValid());
    EXPECT_NE(colonRest.log.find("Dump of OperationInfo KRX("), std::string::npos);

    // With the colon last, the name stays "KRX:" and the run raises.
    ArgsRun trailingColon = run(sampleArgs({"-i", "KRX:"})); // reads "KRX:.IND"
    EXPECT_TRUE(trailingColon.raised);

    // The previous runs left an index in argInfo; the reset makes the next check see only this
    // run.
    SetUp();
    // -i comes before the media is known, so the index is reported invalid and the run raises.
    ArgsRun beforeMedia = run({"-i", "KRX", "-Z", kLinuxCfg, "-c", kSample});
    EXPECT_TRUE(beforeMedia.raised);
    EXPECT_NE(beforeMedia.log.find("the passed index file KRX is invalid.\n"), std::string::npos)
        << beforeMedia.log;
}

TEST_F(ArgsTest, ConfigurationFiles) {
    // A missing -Z file is reported and the parse goes on; the next -Z and -c still work.
    ArgsRun missingZ = run({"-Z", "/nonexistent/extra.cfg", "-Z", kLinuxCfg, "-c", kSample});
    EXPECT_NE(missingZ.err.find("can't open configuration file `/nonexistent/extra.cfg'\n"),
              std::string::npos);
    EXPECT_TRUE(argInfo.platformIndex.IsValid());

    int before = argInfo.config.items.length();
    // A missing -z file is reported and the configuration is left as it was.
    ArgsRun missingZ2 = run({"-z", "/nonexistent/whole.cfg"});
    EXPECT_NE(missingZ2.err.find("can't open configuration file `/nonexistent/whole.cfg'\n"),
              std::string::npos);
    EXPECT_EQ(argInfo.config.items.length(), before); // the configuration stays as it was

    // Empty file names are passed over with no message.
    ArgsRun emptyNames = run({"-z", "", "-Z", ""});
    EXPECT_EQ(emptyNames.err, "");
    EXPECT_EQ(argInfo.config.items.length(), before);

    // -z replaces the configuration with this file alone, so it has fewer items than before; -R
    // after it brings the count up again.
    ArgsRun replaced = run({"-z", kLinuxCfg});
    EXPECT_LT(argInfo.config.items.length(), before);
    int alone = argInfo.config.items.length();
    run({"-z", kLinuxCfg, "-R"});
    EXPECT_GT(argInfo.config.items.length(), alone);
}

// Seed files are temporary files under /tmp, removed in TearDown even when a case fails.
class SeedFileTest : public ArgsTest {
protected:
    std::string seed(const std::string& contents) {
        // mkstemp replaces the XXXXXX in this array in place, so the name pushed below is the file
        // actually made.
        char name[] = "/tmp/svrinst-seed-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, contents.data(), contents.size()),
                  static_cast<ssize_t>(contents.size()));
        close(fd);
        files.push_back(name);
        return name;
    }
    void TearDown() override {
        for (const std::string& f : files)
            unlink(f.c_str());
    }
    std::vector<std::string> files;
};

TEST_F(SeedFileTest, LinesBecomeItems) {
    struct Case {
        const char* why;
        std::string contents;
        std::vector<std::string> items;
    };
    // A last line without a newline is dropped ("a\nb" gives only "a"); an empty line gives an
    // empty item; an option line gains its empty fields.
    std::vector<Case> cases = {
        {"two lines", "a\nb\n", {"a", "b"}},
        {"no last newline", "a\nb", {"a"}},
        {"empty file", "", {}},
        {"empty line", "a\n\nb\n", {"a", "", "b"}},
        {"stops at 0xFF",
         "a\n\xff"
         "b\n",
         {"a"}},
        {"options are filled in", "-LSEEDT:x\n", {"-LSEEDT:::x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ArgsRun r = run(sampleArgs({"-A", seed(c.contents)}));
        // Plus one for the program name at entry 0.
        ASSERT_EQ(r.count, static_cast<int>(c.items.size()) + 1) << r.log;
        EXPECT_TRUE(r.nullTerminated);
        std::vector<std::string> got(r.items.begin() + 1, r.items.end());
        EXPECT_EQ(got, c.items);
        EXPECT_NE(r.log.find("reading seed file "), std::string::npos);
    }
}

TEST_F(SeedFileTest, UnreadableOrTooLargeGivesNoItems) {
    // Too large for a string: a sparse file, so nothing of it is read.
    std::string huge = seed("");
    // The file is extended to one byte more than the longest Str, with no data written, so the
    // size check alone decides.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(Str::kMaxLength) + 1), 0);
    for (const std::string& name : {std::string("/nonexistent/seed"), huge}) {
        SCOPED_TRACE(name);
        ArgsRun r = run(sampleArgs({"-A", name}));
        // Not even the program name: no items are produced when the seed file is refused.
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.err, "can't read -A args file `" + name + "'\n");
        EXPECT_NE(r.log.find("can't read seed file " + name + "\n"), std::string::npos);
    }
}

TEST_F(SeedFileTest, ManyGuiItemsAllReachTheVector) {
    // A media directory of its own holding only a KRX.IND index with one fp line and 150 gui
    // lines.
    char dir[] = "/tmp/svrinst-media-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string index = std::string(dir) + "/KRX.IND";
    {
        std::ofstream out(index);
        out << "KRX:description:many items\nKRX:fp:MANYT:generic::1:1\n";
        for (int i = 0; i < 150; ++i)
            out << "KRX:gui:L:MANY" << i << ":server:\n";
    }
    ArgsRun r = run({"-Z", kLinuxCfg, "-c", dir});
    // The media is removed before the checks, so a failed ASSERT leaves nothing behind.
    unlink(index.c_str());
    rmdir(dir);
    // The 150 gui items plus the program name; the last, at index 150, is MANY149.
    ASSERT_EQ(r.count, 151);
    EXPECT_TRUE(r.nullTerminated);
    EXPECT_EQ(r.items[150], "-LMANY149:::");
}

TEST_F(SeedFileTest, ProductPhaseReadsTheProductIndex) {
    char dir[] = "/tmp/svrinst-product-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string index = std::string(dir) + "/PRD.IND";
    std::ofstream(index) << "PRD:description:a product\nPRD:pc_install\n"
                            "PRD:fp:PRDT:generic::1:1\nPRD:gui:L:PRDT:product:\n"
                            "PRD:gui:L:PRDT:server:\n";
    // Product phase: -a is ignored with a log line, and -Q names the product index, with the text
    // after ',' dropped.
    argInfo.phase = PHASE_PRODUCT;
    ArgsRun r = run({"-a", "ignored", "-Z", kLinuxCfg, "-c", dir, "-Q", "PRD,rest"});
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_TRUE(argInfo.productIndex.IsValid());
    EXPECT_FALSE(argInfo.platformIndex.IsValid()); // no platform index outside its phases
    EXPECT_TRUE(argInfo.host.empty());
    EXPECT_NE(r.log.find("Don't pass -a ignored\n"), std::string::npos) << r.log;
    // Only the gui line marked for the product phase gives an item, after "-P"; the server one is
    // left out.
    std::vector<std::string> want = {"svrinst_gui", "-P", "-LPRDT:::"};
    EXPECT_EQ(r.items, want);

    // With the comma last, the name stays "PRD," and the run raises.
    ArgsRun trailingComma = run({"-Z", kLinuxCfg, "-c", dir, "-Q", "PRD,"}); // reads "PRD,.IND"
    EXPECT_TRUE(trailingComma.raised);
    // SetUp does not reset the phase or the product index, so they are put back here for later
    // tests.
    argInfo.phase = PHASE_SERVER;
    argInfo.productIndex = OperationInfo();
    unlink(index.c_str());
    rmdir(dir);
}

} // namespace
