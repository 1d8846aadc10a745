// svrinst_gui_test.cpp: the installer program's start-up, run as a real process on the test's
// own X server (Xvfb).
//
// Every run happens in a private mount namespace with a fresh /tmp, so the debug log
// "/tmp/kestal.sinstall" of one run never meets another's, nor the machine's own /tmp (the X
// server is reached through its abstract socket). A run that gets as far as the dialog is
// ended the way an administrator would: "Set" in the options dialog, then "Cancel".
// Runs as another user go through setpriv. Both need root; without it the tests skip,
// except under CI=true, where they fail.
#include "PrivateTmp.h"
#include "XvfbDisplay.h"
#include "gui/DialogWindows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
const std::string kProgram = std::string(SVRINST_BINARY_DIR) + "/server/svrinst_gui";
const std::string kSample = kSource + "/media/sample";
const std::string kLinuxCfg = kSource + "/config/linux.cfg";
// Copies that runs as nobody use, inside the private /tmp.
const std::string kNobodyProgram = "/tmp/run/svrinst_gui";
const std::string kNobodySample = "/tmp/run/sample";
const std::string kNobodyLinuxCfg = "/tmp/run/linux.cfg";

#define REQUIRE_ROOT()                                                                             \
    do {                                                                                           \
        REQUIRE_PREREQUISITE(geteuid() == 0 ? "" : "root, for a private mount namespace");         \
        SVRINST_REQUIRE_X(true);                                                                   \
    } while (0)

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Single-quotes a word for /bin/sh.
std::string shellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    std::string log;     // /tmp/kestal.sinstall after the run
    std::string logKind; // "file", "link", "none"
    std::string extra;   // what `after` printed
    bool dialogShown = false;
};

struct Launch {
    explicit Launch(std::vector<std::string> a) : args(std::move(a)) {}
    std::vector<std::string> args;
    std::string env; // assignments put in front of the program
    bool asNobody = false;
    std::string before; // shell run inside the namespace before the program
    std::string after;  // shell run after it; its output lands in Outcome::extra
    // Called with the test's connection and the main window once the dialog is up.
    std::function<void(Display*, Window)> whileShown;
};

Outcome launch(const Launch& l) {
    // The results go in the build tree, which stays visible inside the namespace.
    std::string pattern = std::string(SVRINST_BINARY_DIR) + "/svrinst-gui-test-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!mkdtemp(dir.data()))
        return {};
    std::string res = dir.data();
    std::string command = l.asNobody ? kNobodyProgram : kProgram;
    for (const std::string& a : l.args)
        command += " " + shellWord(a);
    std::string prepare;
    if (l.asNobody) {
        // The checkout may be closed to other users: give the program, the configuration
        // and the media to nobody in the private /tmp.
        prepare = "mkdir /tmp/run && cp " + shellWord(kProgram) + " " + kNobodyProgram + " && cp " +
                  shellWord(kLinuxCfg) + " " + kNobodyLinuxCfg + " && cp -R " + shellWord(kSample) +
                  " " + kNobodySample + " && chmod -R a+rX /tmp/run || exit 98\n";
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
    }
    if (!l.env.empty())
        command = "env " + l.env + " " + command;
    std::string script = privatetmp::freshTmpScript({kSource, SVRINST_BINARY_DIR});
    script += prepare + l.before + "\n";
    script += command + " >" + res + "/out 2>" + res + "/err </dev/null\n";
    script += "echo $? >" + res + "/status\n";
    script += "if [ -L /tmp/kestal.sinstall ]; then echo link; "
              "elif [ -f /tmp/kestal.sinstall ]; then echo file; cat /tmp/kestal.sinstall >" +
              res + "/log; else echo none; fi >" + res + "/kind\n";
    script +=
        "{ " + (l.after.empty() ? std::string(":") : l.after) + "; } >" + res + "/extra 2>&1\n";
    std::string shell = "unshare -m --propagation private sh -c " + shellWord(script);
    Outcome o;
    const std::string& display = xvfb::XvfbDisplay::shared().name();
    {
        xvfb::ChildProcess child(display, {"/bin/sh", "-c", shell});
        Display* d = dialogwin::openDisplay(display);
        if (d) {
            dialogwin::waitFor([&] { return child.finished() || dialogwin::optionsWindow(d); });
            if (!child.finished()) {
                o.dialogShown = true;
                if (l.whileShown)
                    l.whileShown(d, dialogwin::mainWindow(d));
                Window options = dialogwin::optionsWindow(d);
                dialogwin::click(d, display, dialogwin::panelButton(d, options, dialogwin::SET));
                dialogwin::waitFor([&] { return !dialogwin::optionsWindow(d); });
                Window main = dialogwin::mainWindow(d);
                dialogwin::click(d, display, dialogwin::panelButton(d, main, dialogwin::CANCEL));
            }
            XCloseDisplay(d);
        }
        dialogwin::waitFor([&] { return child.finished(); });
    }
    o.status = std::atoi(slurp(res + "/status").c_str());
    o.out = slurp(res + "/out");
    o.err = slurp(res + "/err");
    o.log = slurp(res + "/log");
    std::string kind = slurp(res + "/kind");
    o.logKind = kind.substr(0, kind.find('\n'));
    o.extra = slurp(res + "/extra");
    std::system(("rm -rf " + shellWord(res)).c_str());
    return o;
}

const char kUsage[] =
    "Usage: svrinst_gui -c <cdrom-path> [<optional-flags>] [<optional-variables>]\n"
    " <optional-flags>:\n"
    "    -a <server-name>\n"
    "    -i <install-index-file>\n"
    "    -p <path-prefix>[!]\n"
    "    -z <variable-file>\n"
    "    -Z <variable-entry>\n"
    " <optional-variables>: take the form: <variable id from index file>=<value>\n"
    "    BIN=<binaries-directory>\n"
    "    LIB=<libraries-directory>\n"
    "    ZEVDB=<server-database-directory>\n"
    "    MAN=<man-page-directory>\n"
    "    APPD=<X11-app-defaults-directory>\n"
    "    CAT=<message-catalog-directory>\n"
    "    RN=<region-name>\n"
    "\n";

const char kRootError[] = "Error: you must be root to run server install.\n";

TEST(SvrinstGuiTest, ReadsTheSampleMediaAndBuildsTheItemVector) {
    REQUIRE_ROOT();
    Launch l({"-Z", kLinuxCfg, "-c", kSample});
    std::string title;
    l.whileShown = [&title](Display* d, Window main) {
        char* name = nullptr;
        if (XFetchName(d, main, &name) && name) {
            title = name;
            XFree(name);
        }
        // Both windows sit at 0,0 without a window manager, and an obscured window reads
        // back black: each is raised, and given a moment to repaint, for its picture.
        Window options = dialogwin::optionsWindow(d);
        for (auto [window, what] :
             {std::pair<Window, const char*>{main, "main"}, {options, "options"}}) {
            XRaiseWindow(d, window);
            XSync(d, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            xvfb::saveTestScreenshot(d, window, what);
        }
    };
    Outcome o = launch(l);
    EXPECT_TRUE(o.dialogShown);
    EXPECT_EQ(title, "Install Kestal Server");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.logKind, "file");
    EXPECT_NE(o.log.find("item argument 0: svrinst_gui\n"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("item argument 4: -GIP:Installation password::1\n"), std::string::npos)
        << o.log;
    EXPECT_NE(o.log.find("item argument 11: -SCreatePaths:Create directories if missing:1:1\n"),
              std::string::npos)
        << o.log;
    EXPECT_EQ(o.log.find("item argument 12:"), std::string::npos);
}

// The toolkit publishes its argument vector (WM_COMMAND, readable by every client of the
// display) before the program reads its arguments: password values never reach it.
TEST(SvrinstGuiTest, PasswordsOnTheCommandLineDoNotReachTheWindowProperties) {
    REQUIRE_ROOT();
    Launch l({"-Z", kLinuxCfg, "-c", kSample, "@IP@=ip-secret", "@RP@=rp-secret", "-fn", "fixed",
              "IP=key-secret"});
    std::string command;
    l.whileShown = [&command](Display* d, Window main) {
        char** argv = nullptr;
        int argc = 0;
        if (XGetCommand(d, main, &argv, &argc)) {
            for (int i = 0; i < argc; ++i)
                command += std::string(argv[i]) + " ";
            XFreeStringList(argv);
        }
    };
    Outcome o = launch(l);
    ASSERT_TRUE(o.dialogShown) << o.err;
    EXPECT_NE(command.find("-c " + kSample + " @IP@=XxX @RP@=XxX -fn fixed IP=XxX"),
              std::string::npos)
        << command;
    EXPECT_EQ(command.find("secret"), std::string::npos) << command;
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST(SvrinstGuiTest, WithoutMediaPrintsTheIndexMessageAndTheUsage) {
    REQUIRE_ROOT();
    Outcome o = launch(Launch({"-Z", kLinuxCfg}));
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              std::string("Error: no valid index file found in cdrom directory.\n") + kUsage);
    EXPECT_EQ(o.out, "");
}

// A media host whose identification fails at start-up: the reason comes on standard error
// with the index message and the usage, not only in the debug log.
TEST(SvrinstGuiTest, AFailedIdentificationOfTheMediaHostIsShownWithItsReason) {
    REQUIRE_ROOT();
    struct Case {
        const char* why;
        std::string config; // a -Z file's text, given before -c; "" for none
        std::string media;
        std::vector<std::string> reasons; // in this order on standard error
    };
    const std::string stopped = "A command took no input and gave no output for 1 second and "
                                "was stopped (setting CommandIdleTimeout).";
    for (const Case& c :
         {Case{"a flood",
               "generic uname\nyes\n%%\n",
               kSample,
               {"The following problems were encountered:\n Host ",
                "  A command wrote more than the 4194304 bytes kept of its standard output and was "
                "stopped there",
                "This node, which owns the cdrom media image, is not reachable.\n"}},
          Case{"a silent command",
               "generic CommandIdleTimeout\n1\n%%\ngeneric uname\nsleep 30\n%%\n",
               kSample,
               {"  " + stopped, "This node, which owns the cdrom media image"}},
          // A loopback address that is no name of this machine: no rsh service answers there.
          Case{"an unreachable host",
               "",
               "127.0.0.9:/srv/media",
               {" Host 127.0.0.9:\n", "  Reason: ", "This node, which owns the cdrom media"}}}) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = {"-Z", kLinuxCfg};
        Launch l(args);
        if (!c.config.empty()) {
            l.before = "printf '%s' " + shellWord(c.config) + " >/tmp/identify.cfg";
            l.args.insert(l.args.end(), {"-Z", "/tmp/identify.cfg"});
        }
        l.args.insert(l.args.end(), {"-c", c.media});
        Outcome o = launch(l);
        EXPECT_FALSE(o.dialogShown);
        EXPECT_EQ(o.status, 2);
        size_t at = 0;
        for (const std::string& reason : c.reasons) {
            at = o.err.find(reason, at);
            ASSERT_NE(at, std::string::npos) << reason << "\n" << o.err;
        }
        const std::string end =
            std::string("\nError: no valid index file found in cdrom directory.\n") + kUsage;
        ASSERT_GE(o.err.size(), end.size()) << o.err;
        EXPECT_EQ(o.err.substr(o.err.size() - end.size()), end) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

// A relative path whose meaning on another host nothing settles ends the start-up with its
// refusal and the usage text alone: the index message would only say that nothing was read.
TEST(SvrinstGuiTest, RelativePathsOnAnotherHostEndWithTheRefusalAndTheUsage) {
    REQUIRE_ROOT();
    // A loopback address that is no name of this machine (no rsh service answers there).
    struct Case {
        std::vector<std::string> args;
        std::string refusal;
    };
    for (const Case& c :
         {Case{{"-c", "127.0.0.9:media/sample"},
               "Error: the media path `media/sample' on 127.0.0.9 is relative; give its full "
               "path on that host (127.0.0.9:/...).\n"},
          Case{{"-c", "127.0.0.9:/srv/media", "@InstallBundle@=media/sample/install_bundle"},
               "Error: the install bundle `media/sample/install_bundle' is a relative path and "
               "the media is on 127.0.0.9; give the bundle's full path.\n"}}) {
        SCOPED_TRACE(c.refusal);
        std::vector<std::string> args = {"-Z", kLinuxCfg};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = launch(Launch(args));
        EXPECT_FALSE(o.dialogShown);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.refusal + kUsage);
        EXPECT_EQ(o.out, "");
    }
}

TEST(SvrinstGuiTest, NotRoot) {
    REQUIRE_ROOT();
    struct Case {
        const char* why;
        std::string env;
        int status;
    };
    for (const Case& c : {Case{"IgnoreRoot unset", "-u IgnoreRoot", 255},
                          Case{"IgnoreRoot empty", "IgnoreRoot=", 255},
                          Case{"IgnoreRoot set", "IgnoreRoot=1", 0}}) {
        SCOPED_TRACE(c.why);
        Launch l({"-Z", kNobodyLinuxCfg, "-c", kNobodySample});
        l.env = c.env;
        l.asNobody = true;
        Outcome o = launch(l);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, kRootError);
        if (c.status == 0) {
            EXPECT_NE(o.log.find("item argument 11:"), std::string::npos) << o.log;
        }
    }
}

TEST(SvrinstGuiTest, InvalidNamedIndexEndsWithMessage149) {
    REQUIRE_ROOT();
    Outcome o = launch(Launch({"-Z", kLinuxCfg, "-c", kSample, "-i", "NOSUCH"}));
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("Could not find a valid installation index file ("), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(kSample + "/NOSUCH.IND)"), std::string::npos) << o.err;
    EXPECT_EQ(o.log.find("item argument"), std::string::npos);
}

TEST(SvrinstGuiTest, RefusesValuesThatWouldChangeShellCommands) {
    REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> more;
        std::string message;
    };
    for (const Case& c :
         {Case{{"BIN=/opt/x;reboot"}, "Error: refusing `/opt/x;reboot' as the location of BIN"},
          Case{{"ZEV_NAME=$(id)"}, "Error: refusing `$(id)' as the server host name"},
          Case{{"-a", "a b"}, "Error: refusing `a b' as the server host name"}}) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"-Z", kLinuxCfg};
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.insert(args.begin() + 2, {"-c", kSample});
        Outcome o = launch(Launch(args));
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.log.find("item argument"), std::string::npos);
    }
}

// Arguments that carry a password, from a seed file or the command line, never reach the
// debug log with their values.
TEST(SvrinstGuiTest, PasswordArgumentsAreMaskedInTheLog) {
    REQUIRE_ROOT();
    Launch l(
        {"-Z", kLinuxCfg, "-c", kSample, "-A", "/tmp/seed", "@RP@=lineSecret", "@IP@=lineInstall"});
    l.before = "printf 'IP=seedSecret\\n@RP@=seedRoot\\n@IP@=seedInstall\\nBIN=/opt/b\\n' "
               ">/tmp/seed";
    Outcome o = launch(l);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.log.find("item argument 1: IP=<install key>\n"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("item argument 2: @RP@=<root password>\n"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("item argument 4: BIN=/opt/b\n"), std::string::npos) << o.log;
    for (const char* secret :
         {"seedSecret", "seedRoot", "seedInstall", "lineSecret", "lineInstall"}) {
        EXPECT_EQ(o.log.find(secret), std::string::npos) << secret << "\n" << o.log;
        EXPECT_EQ(o.err.find(secret), std::string::npos) << secret << "\n" << o.err;
    }
}

TEST(SvrinstGuiTest, DebugLogIsTruncatedAtEveryStart) {
    REQUIRE_ROOT();
    Launch l({"-Z", kLinuxCfg, "-c", kSample});
    l.before = "echo stale-line-from-an-earlier-run >/tmp/kestal.sinstall";
    l.after = "stat -c %a /tmp/kestal.sinstall";
    Outcome o = launch(l);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.log.find("stale-line"), std::string::npos);
    EXPECT_NE(o.log.find("item argument 0:"), std::string::npos);
}

TEST(SvrinstGuiTest, NewDebugLogHasMode0664LessTheUmask) {
    REQUIRE_ROOT();
    Launch l({"-Z", kLinuxCfg, "-c", kSample});
    l.before = "umask 002";
    l.after = "stat -c %a /tmp/kestal.sinstall";
    Outcome o = launch(l);
    EXPECT_EQ(o.extra, "664\n");
}

TEST(SvrinstGuiTest, DebugLogThatIsNotAPlainFileOfOursIsLeftAlone) {
    REQUIRE_ROOT();
    struct Case {
        const char* why;
        const char* before;
        const char* after;
        const char* want; // what `after` prints
    };
    for (const Case& c :
         {Case{"symbolic link", "echo keep >/tmp/target; ln -s /tmp/target /tmp/kestal.sinstall",
               "cat /tmp/target", "keep\n"},
          Case{"dangling link", "ln -s /tmp/created /tmp/kestal.sinstall",
               "test -e /tmp/created && echo created || echo absent", "absent\n"},
          Case{"hard link", "echo keep >/tmp/target; ln /tmp/target /tmp/kestal.sinstall",
               "cat /tmp/target", "keep\n"},
          Case{"fifo", "mkfifo /tmp/kestal.sinstall", "test -p /tmp/kestal.sinstall && echo fifo",
               "fifo\n"},
          Case{"another user's file",
               "echo keep >/tmp/kestal.sinstall; chown 65534 /tmp/kestal.sinstall",
               "cat /tmp/kestal.sinstall", "keep\n"}}) {
        SCOPED_TRACE(c.why);
        Launch l({"-Z", kLinuxCfg, "-c", kSample});
        l.before = c.before;
        l.after = c.after;
        Outcome o = launch(l);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.extra, c.want);
        EXPECT_NE(o.err.find("can't use the debug log /tmp/kestal.sinstall: "), std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find("; going on without it\n"), std::string::npos);
    }
}

} // namespace
