// whole_install_test.cpp: whole installations through the dialog: the real svrinst_gui program
// with the real driver steps and engine, on the test's X server, driven with real input.
//
// The program runs in a private mount namespace whose /tmp, /usr/local and /var/spool are
// empty memory file systems, so the debug log, the status file and every location it installs
// to are its own (seen from here through /proc/<pid>/root) and vanish with it. Needs root (the
// namespace) and the X prerequisites; under CI=true a missing one fails the test.
#include "MemoryScan.h"
#include "PrivateTmp.h"
#include "XvfbDisplay.h"
#include "gui/DialogWindows.h"
#include "gui/TwmWindowManager.h"
#include "server/RegistryReader.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace dialogwin;

const std::string kSource = SVRINST_SOURCE_DIR;
const std::string kProgram = std::string(SVRINST_BINARY_DIR) + "/server/svrinst_gui";
// The build's copy of the sample media, whose install bundle holds the engine.
const std::string kSample = std::string(SVRINST_BINARY_DIR) + "/media/sample";
// The program's arguments for an installation from that media with the Linux configuration.
const std::vector<std::string> kSampleRun = {"-Z", kSource + "/config/linux.cfg", "-c", kSample};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// One run of the program in its namespace, and the test's own connection to the display.
class InstallerRun {
public:
    // setup: shell lines run in the namespace before the program starts; runAs: words put in
    // front of the program (another user's setpriv, say).
    explicit InstallerRun(const std::vector<std::string>& args, const std::string& setup = "",
                          const std::string& runAs = "") {
        // The results go in the build tree, which stays visible inside the namespace.
        std::string pattern = std::string(SVRINST_BINARY_DIR) + "/whole-install-test-XXXXXX";
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back('\0');
        results_ = mkdtemp(dir.data()) ? dir.data() : "";
        std::string command = runAs + shellWord(kProgram);
        for (const std::string& a : args)
            command += " " + shellWord(a);
        // A fresh, empty /tmp; the checkout and the build tree stay where they are.
        std::string script = privatetmp::freshTmpScript({kSource, SVRINST_BINARY_DIR});
        script += "mount -t tmpfs tmpfs /usr/local || exit 99\n"
                  "mount -t tmpfs tmpfs /var/spool || exit 99\n";
        script += setup;
        script += command + " >" + results_ + "/out 2>" + results_ + "/err </dev/null &\n" +
                  "echo $! >" + results_ + "/pid.tmp && mv " + results_ + "/pid.tmp " + results_ +
                  "/pid\nwait $!\necho $? >" + results_ + "/status\n";
        const std::string& name = xvfb::XvfbDisplay::shared().name();
        child_.reset(new xvfb::ChildProcess(
            name, {"unshare", "-m", "--propagation", "private", "sh", "-c", script}));
        display = openDisplay(name);
        displayName = name;
        waitFor([this] { return exists(results_ + "/pid") || child_->finished(); });
        pid_ = std::atoi(slurp(results_ + "/pid").c_str());
    }
    ~InstallerRun() {
        if (display)
            XCloseDisplay(display);
        if (pid_ > 0 && !child_->finished())
            kill(pid_, SIGKILL);
        child_.reset();
        std::system(("rm -rf " + shellWord(results_)).c_str());
    }

    // A file as the program sees it.
    std::string inside(const std::string& path) const {
        return "/proc/" + std::to_string(pid_) + "/root" + path;
    }
    std::string debugLog() const { return slurp(inside("/tmp/kestal.sinstall")); }
    std::string err() const { return slurp(results_ + "/err"); }
    bool ended() { return child_->finished(); }
    int pid() const { return pid_; }
    // The options dialog once it is up, or 0 when the program ended first.
    Window awaitOptions() {
        waitFor([&] { return optionsWindow(display) || ended(); });
        return ended() ? 0 : optionsWindow(display);
    }
    // Runs a shell command in the program's mount namespace; true when it succeeds.
    bool inNamespace(const std::string& command) const {
        return std::system(
                   ("nsenter -t " + std::to_string(pid_) + " -m sh -c " + shellWord(command))
                       .c_str()) == 0;
    }
    int status() const { return std::atoi(slurp(results_ + "/status").c_str()); }

    Display* display = nullptr;
    std::string displayName;

private:
    std::string results_;
    std::unique_ptr<xvfb::ChildProcess> child_;
    int pid_ = 0;
};

#define REQUIRE_ROOT_AND_X()                                                                       \
    do {                                                                                           \
        if (geteuid() != 0) {                                                                      \
            if (inCI())                                                                            \
                FAIL() << "whole installations need root (a private mount namespace) in CI";       \
            GTEST_SKIP() << "needs root for a private mount namespace";                            \
        }                                                                                          \
        SVRINST_REQUIRE_X(true);                                                                   \
    } while (0)

// The options dialog's "Set", when it is up; whether it has gone.
bool setOptions(InstallerRun& run) {
    Display* d = run.display;
    if (Window options = optionsWindow(d))
        click(d, run.displayName, panelButton(d, options, SET));
    return waitFor([d] { return !optionsWindow(d); });
}

// The options dialog's "Set", then the main window's button.
void pressMain(InstallerRun& run, MainButton button) {
    setOptions(run);
    click(run.display, run.displayName, panelButton(run.display, mainWindow(run.display), button));
}

// The message dialog on top ("KAP Install": the confirmation or the status dialog) answered
// with a key: Return continues, Escape cancels.
// Moves a top-level window, as an administrator would with a window manager (without one
// every window sits at 0,0, over the main window's buttons).
void moveWindow(InstallerRun& run, Window w, int x, int y) {
    dialogwin::run(run.displayName, "xdotool windowmove --sync " + std::to_string(w) + " " +
                                        std::to_string(x) + " " + std::to_string(y));
}

void answer(InstallerRun& run, const char* key) {
    Window dialog = messageWindow(run.display);
    focus(run.displayName, dialog);
    keys(run.displayName, key);
}

// The whole transcript of the status dialog, selected by real input and read as PRIMARY.
std::string transcript(InstallerRun& run) {
    Display* d = run.display;
    Window dialog = messageWindow(d);
    // The scrolled text is the status dialog's only window-owning child; the text is the first
    // child of its scrolled window.
    Window text = descendant(d, dialog, {0, 0, 0});
    focus(run.displayName, dialog);
    click(d, run.displayName, text);
    keys(run.displayName, "ctrl+slash");
    return primarySelection(d);
}

// The whole of a window lies on its screen (the test server's 1024x768).
::testing::AssertionResult onScreen(Display* d, Window w) {
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(d, w, &a))
        return ::testing::AssertionFailure() << "no window";
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
    int width = WidthOfScreen(a.screen), height = HeightOfScreen(a.screen);
    if (x >= 0 && y >= 0 && x + a.width <= width && y + a.height <= height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << a.width << "x" << a.height << "+" << x << "+" << y << " is not inside the " << width
           << "x" << height << " screen";
}

// Waits until the count-th run of the program has ended (its goodbye step after its do step).
bool waitForRunEnd(InstallerRun& run, int count) {
    return waitFor([&] {
        std::string log = run.debugLog();
        size_t at = 0;
        int runs = 0;
        while ((at = log.find("leaving zev gui doit.", at)) != std::string::npos) {
            ++runs;
            ++at;
        }
        return runs == count &&
               log.find("Exiting goodbye", log.rfind("leaving zev gui doit.")) != std::string::npos;
    });
}

TEST(DialogInstallTest, InstallThroughTheDialogThenAgainThenCancel) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    ASSERT_NE(run.awaitOptions(), 0u) << run.err();

    // A location changed through the options dialog.
    Window options = optionsWindow(d);
    replaceText(d, run.displayName, options, locationField(d, options, 0), "/tmp/inst/bin");
    xvfb::saveTestScreenshot(d, options, "options");
    EXPECT_TRUE(onScreen(d, options));
    EXPECT_TRUE(onScreen(d, mainWindow(d)));

    // Install: the plan is shown and written to the status file.
    pressMain(run, INSTALL);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_NE(plan.find("Unless you cancel, the following operations will be executed:"),
              std::string::npos)
        << plan;
    EXPECT_NE(plan.find("/tmp/inst/bin"), std::string::npos) << plan;
    EXPECT_EQ(plan.substr(plan.size() - 3), "\n\n\n");
    xvfb::saveTestScreenshot(d, messageWindow(d), "plan");
    EXPECT_TRUE(onScreen(d, messageWindow(d)));

    // Continue Install: the transcript runs to its closing line, the files are on disk.
    answer(run, "Return");
    ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
    std::string lines = transcript(run);
    xvfb::saveTestScreenshot(d, messageWindow(d), "transcript");
    EXPECT_TRUE(onScreen(d, messageWindow(d)));
    ASSERT_GE(lines.size(), 11u) << lines;
    EXPECT_EQ(lines.substr(lines.size() - 11), "\nCompleted.") << lines;
    EXPECT_TRUE(exists(run.inside("/tmp/inst/bin/bin/kestal-info")));
    EXPECT_TRUE(exists(run.inside("/tmp/inst/bin/.installed/KRX_BIN")));
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/lib/lib/libkestal.txt")));
    EXPECT_TRUE(exists(run.inside("/tmp/kestal/db/db/region.tmpl"))); // the default choice
    keys(run.displayName, "KP_Enter");                                // the status dialog's OK
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));

    // A second Install finds everything in place.
    click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL));
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; }));
    plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_NE(plan.find("already has"), std::string::npos) << plan;
    EXPECT_NE(plan.find("installed"), std::string::npos) << plan;
    xvfb::saveTestScreenshot(d, messageWindow(d), "second-plan");
    answer(run, "Escape");
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));

    // Cancel ends the program with status 0.
    click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// Under a real window manager, the options dialog closed from its title bar (twm's f.delete)
// drops what was typed there, as its Cancel does: the plan is for the location it showed when
// it was opened, not for the typo.
TEST(DialogInstallTest, ATypoDismissedFromTwmsTitleBarIsNotInstalledTo) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    Window options = run.awaitOptions();
    ASSERT_NE(options, 0u) << run.err();
    replaceText(d, run.displayName, options, locationField(d, options, 0), "/tmp/typo/bin");
    {
        Twm twm(run.displayName);
        ASSERT_TRUE(twm.ok()) << twm.error();
        ASSERT_TRUE(twm.close(d, run.displayName, options)) << "no title bar";
        EXPECT_TRUE(waitFor([&] { return !viewable(d, options); }));
        EXPECT_TRUE(twm.ok()) << twm.error();
    }
    // twm has given the main window back to the root window.
    ASSERT_TRUE(waitFor([&] { return mainWindow(d) != 0; }));
    ASSERT_FALSE(run.ended()) << run.err();

    click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL));
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_EQ(plan.find("/tmp/typo"), std::string::npos) << plan;
    EXPECT_NE(plan.find("/usr/local/kestal/bin"), std::string::npos) << plan;
    answer(run, "Escape");
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));
    click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// "Install & Close" stays in force for the run, even after its own confirmation was
// cancelled: the OK of the next installation's status dialog ends the program with status 0.
TEST(DialogInstallTest, InstallAndCloseEndsTheProgramAtTheStatusDialogsOk) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    ASSERT_NE(run.awaitOptions(), 0u) << run.err();

    pressMain(run, INSTALL_CLOSE);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    answer(run, "Escape");
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));

    click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL));
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; }));
    answer(run, "Return");
    ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
    std::string lines = transcript(run);
    EXPECT_NE(lines.find("\nCompleted"), std::string::npos) << lines;
    EXPECT_FALSE(run.ended());
    keys(run.displayName, "KP_Enter");
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// The window manager's close of the main window is its Cancel: the program ends with status 0,
// here while the options dialog is still up.
TEST(DialogInstallTest, ClosingTheMainWindowEndsTheProgram) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    ASSERT_NE(run.awaitOptions(), 0u) << run.err();
    closeByWindowManager(d, mainWindow(d));
    ASSERT_TRUE(waitFor([&] { return run.ended(); })) << "still running, nothing on screen?";
    EXPECT_EQ(run.status(), 0) << run.err();
}

// After "Install & Close", a run that ended with errors makes the exit status 1.
TEST(DialogInstallTest, InstallAndCloseAfterErrorsExitsWithStatus1) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    Window options = run.awaitOptions();
    ASSERT_NE(options, 0u) << run.err();
    replaceText(d, run.displayName, options, locationField(d, options, 0), "/tmp/blocked/bin");
    pressMain(run, INSTALL_CLOSE);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();

    // Between the plan and its execution the location becomes a file: its push fails.
    std::system(("rm -rf " + shellWord(run.inside("/tmp/blocked")) + " && : >" +
                 shellWord(run.inside("/tmp/blocked")))
                    .c_str());
    answer(run, "Return");
    ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
    std::string lines = transcript(run);
    EXPECT_NE(lines.find("\nCompleted with errors."), std::string::npos) << lines;
    // The blocked location is the one failure: the engine was there for every other push.
    EXPECT_EQ(lines.find("missing or not executable"), std::string::npos) << lines;
    keys(run.displayName, "KP_Enter"); // the status dialog's OK
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 1) << run.err();
}

// After "Install & Close", OK on the finished run's status dialog while a second attempt's
// confirmation waits only closes that dialog: the attempt is still answered, its goodbye step
// removes its claim file, and the program ends later, from Cancel.
TEST(DialogInstallTest, OkWhileAConfirmationWaitsOnlyClosesTheStatusDialog) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    Window options = run.awaitOptions();
    ASSERT_NE(options, 0u) << run.err();
    replaceText(d, run.displayName, options, locationField(d, options, 0), "/tmp/inst/bin");
    pressMain(run, INSTALL_CLOSE);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    answer(run, "Return");
    ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
    Window finished = topLevel(d, "Status_popup");
    ASSERT_NE(finished, 0u);
    moveWindow(run, finished, 500, 420);

    // A second attempt finds the binaries gone and claims their location again.
    std::system(("rm -rf " + shellWord(run.inside("/tmp/inst/bin"))).c_str());
    click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL));
    ASSERT_TRUE(waitFor([&] { return topLevel(d, "Confirm_popup") != 0; })) << run.err();
    const std::string claim = run.inside("/tmp/inst/bin/KRX_BIN");
    EXPECT_TRUE(exists(claim));

    focus(run.displayName, finished);
    keys(run.displayName, "KP_Enter"); // the finished run's OK
    ASSERT_TRUE(waitFor([&] { return !topLevel(d, "Status_popup") || run.ended(); }));
    ASSERT_FALSE(run.ended()) << "ended while a confirmation waited";
    answer(run, "Escape");
    ASSERT_TRUE(waitFor([&] { return !exists(claim) || run.ended(); }));
    EXPECT_FALSE(run.ended());
    EXPECT_FALSE(exists(claim));

    click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// Continue Install on the confirmation; the transcript once the run has ended (its picture
// saved as "transcript"), or "" when it does not end.
std::string continueToTheEnd(InstallerRun& run) {
    answer(run, "Return");
    if (!waitForRunEnd(run, 1)) {
        ADD_FAILURE() << "the run did not end\n" << run.err();
        return "";
    }
    std::string lines = transcript(run);
    xvfb::saveTestScreenshot(run.display, messageWindow(run.display), "transcript");
    return lines;
}

// Whether a transcript closes with "Completed." (not "Completed with errors.").
bool endsComplete(const std::string& lines) {
    const std::string closing = "\nCompleted.";
    return lines.size() >= closing.size() &&
           lines.compare(lines.size() - closing.size(), closing.size(), closing) == 0;
}

// The text of a text field inside the top-level window shell, selected by real input (the
// keys select its line; ctrl+slash selects a text of several rows whole) and read as PRIMARY.
std::string fieldText(InstallerRun& run, Window shell, Window field,
                      const char* select = "End shift+Home") {
    focus(run.displayName, shell);
    click(run.display, run.displayName, field);
    keys(run.displayName, select);
    return primarySelection(run.display);
}

// A portion turned off on the command line stays off through the options dialog: its field
// says FALSE, Set and Install keep it off, and the run installs every other portion and ends
// complete, with exit status 0 after "Install & Close".
TEST(DialogInstallTest, APortionTurnedOffOnTheCommandLineStaysOffThroughTheDialog) {
    REQUIRE_ROOT_AND_X();
    std::vector<std::string> args = kSampleRun;
    args.push_back("MAN=FALSE");
    InstallerRun run(args);
    Display* d = run.display;
    Window options = run.awaitOptions();
    ASSERT_NE(options, 0u) << run.err();
    // The rows: Binaries, Libraries, Server database, Manual pages, ...
    EXPECT_EQ("FALSE", fieldText(run, options, locationField(d, options, 3)));
    EXPECT_EQ("/usr/local/kestal/app-defaults",
              fieldText(run, options, locationField(d, options, 4)));
    xvfb::saveTestScreenshot(d, options, "options");

    pressMain(run, INSTALL_CLOSE);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_EQ(plan.find("Manual pages"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("/usr/local/kestal/man"), std::string::npos) << plan;
    EXPECT_NE(plan.find("/usr/local/kestal/app-defaults"), std::string::npos) << plan;
    xvfb::saveTestScreenshot(d, messageWindow(d), "plan");

    std::string lines = continueToTheEnd(run);
    EXPECT_TRUE(endsComplete(lines)) << lines;
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/bin/.installed/KRX_BIN")));
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/lib/.installed/KRX_LIB")));
    EXPECT_TRUE(exists(run.inside("/tmp/kestal/db/.installed/KRX_ZEVDB")));
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/app-defaults/.installed/KRX_APPD")));
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/msg_cat/.installed/KRX_CAT")));
    EXPECT_FALSE(exists(run.inside("/usr/local/kestal/man")));
    keys(run.displayName, "KP_Enter"); // the status dialog's OK
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// The Server database's location as the registry of the one in db holds it: each location is
// registered as its path and architecture part (none here), then its type. Empty when the
// registry holds no readable list of locations.
std::string registeredServerDatabase(InstallerRun& run, const std::string& db) {
    std::vector<RegistryCall> calls = readRegistry(run.inside(db + "/registry"));
    bool ok = false;
    std::vector<ToolToken> locations =
        toolTokens(lastArgument(calls, "1.1.7", "_set_locations"), &ok);
    if (!ok)
        return "";
    for (size_t i = 1; i < locations.size(); ++i) {
        if (locations[i] == ToolToken{true, "ZEVDB"})
            return locations[i - 1].text;
    }
    return "";
}

// The Server database given on the command line, a path that is none of the menu's choices,
// is the menu's selected choice, and Set, Reset and Install keep it: the plan, the files, the
// markers and the registration are there and nothing goes to the menu's first choice; the run
// ends complete, with exit status 0 after "Install & Close".
TEST(DialogInstallTest, TheServerDatabaseGivenOnTheCommandLineIsKeptThroughTheDialog) {
    REQUIRE_ROOT_AND_X();
    // Below root's own directory in the program's private /tmp. The menu cuts a choice this
    // long and shows it whole in the row below.
    const std::string db = "/tmp/administrator/kestal-server-database";
    std::vector<std::string> args = kSampleRun;
    args.push_back("ZEVDB=" + db);
    InstallerRun run(args, "mkdir -m 0755 /tmp/administrator || exit 99\n");
    Display* d = run.display;
    Window options = run.awaitOptions();
    ASSERT_NE(options, 0u) << run.err();
    // The rows: Binaries, Libraries, Server database, its choice whole, Manual pages, ...
    EXPECT_EQ(db, fieldText(run, options, locationField(d, options, 3), "ctrl+slash"));
    xvfb::saveTestScreenshot(d, options, "options");

    pressMain(run, RESET);
    click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL_CLOSE));
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_NE(plan.find(db), std::string::npos) << plan;
    EXPECT_EQ(plan.find("/tmp/kestal/db"), std::string::npos) << plan;
    xvfb::saveTestScreenshot(d, messageWindow(d), "plan");

    std::string lines = continueToTheEnd(run);
    EXPECT_TRUE(endsComplete(lines)) << lines;
    EXPECT_TRUE(exists(run.inside(db + "/db/region.tmpl")));
    EXPECT_TRUE(exists(run.inside(db + "/.installed/KRX_ZEVDB")));
    EXPECT_FALSE(exists(run.inside("/tmp/kestal")));
    EXPECT_EQ(db + " ", registeredServerDatabase(run, db));
    keys(run.displayName, "KP_Enter"); // the status dialog's OK
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// The names in a directory, sorted; empty when it cannot be read.
std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Locations given on the command line that hold ',' and ':' reach the options dialog whole:
// the Binaries and the Manual pages stay text fields and the Server database's menu selects the
// whole path. Set and Install keep them, and the run installs into exactly those directories
// and registers them, with exit status 0 after "Install & Close".
TEST(DialogInstallTest, LocationsWithCommasAndColonsReachTheDialogWhole) {
    REQUIRE_ROOT_AND_X();
    // Below root's own directory in the program's private /tmp. The database's path is longer
    // than the menu shows a choice: the row below the menu shows it whole. (The Binaries' bin
    // goes into PATH, where a ':' would split it.)
    const std::string bin = "/tmp/administrator/bin,x";
    const std::string man = "/tmp/administrator/man:y";
    const std::string db = "/tmp/administrator/kestal-db,a:b";
    std::vector<std::string> args = kSampleRun;
    args.push_back("BIN=" + bin);
    args.push_back("MAN=" + man);
    args.push_back("ZEVDB=" + db);
    InstallerRun run(args, "mkdir -m 0755 /tmp/administrator || exit 99\n");
    Display* d = run.display;
    Window options = run.awaitOptions();
    ASSERT_NE(options, 0u) << run.err();
    // The rows: Binaries, Libraries, Server database, its choice whole, Manual pages, ...
    EXPECT_EQ(bin, fieldText(run, options, locationField(d, options, 0)));
    EXPECT_EQ(db, fieldText(run, options, locationField(d, options, 3), "ctrl+slash"));
    EXPECT_EQ(man, fieldText(run, options, locationField(d, options, 4)));
    xvfb::saveTestScreenshot(d, options, "options");

    pressMain(run, INSTALL_CLOSE);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    for (const std::string& location : {bin, man, db})
        EXPECT_NE(plan.find(location), std::string::npos) << location << "\n" << plan;
    xvfb::saveTestScreenshot(d, messageWindow(d), "plan");

    std::string lines = continueToTheEnd(run);
    EXPECT_TRUE(endsComplete(lines)) << lines;
    EXPECT_TRUE(exists(run.inside(bin + "/bin/kestal-info")));
    EXPECT_TRUE(exists(run.inside(man + "/man1/kestal-info.1")));
    EXPECT_TRUE(exists(run.inside(db + "/db/region.tmpl")));
    for (const std::string& marker :
         {bin + "/.installed/KRX_BIN", man + "/.installed/KRX_MAN", db + "/.installed/KRX_ZEVDB"})
        EXPECT_TRUE(exists(run.inside(marker))) << marker;
    EXPECT_EQ((std::vector<std::string>{"bin,x", "kestal-db,a:b", "man:y"}),
              entriesOf(run.inside("/tmp/administrator")));
    EXPECT_FALSE(exists(run.inside("/tmp/kestal")));
    EXPECT_FALSE(exists(run.inside("/usr/local/kestal/bin")));
    EXPECT_FALSE(exists(run.inside("/usr/local/kestal/man")));
    EXPECT_EQ(db + " ", registeredServerDatabase(run, db));
    keys(run.displayName, "KP_Enter"); // the status dialog's OK
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// The manual pages' default location on a read-only file system of the program's own.
const char* const kReadOnlyManualPages =
    "mkdir -p /usr/local/kestal/man && "
    "mount -t tmpfs -o ro,size=64k,mode=0755 tmpfs /usr/local/kestal/man || exit 99\n";

// With its default locations, one of them read only: the check leaves the manual pages out
// with a failure, the rest is installed, and the run ends with errors: the closing text, the
// failure shown again, and after "Install & Close" the exit status 1.
TEST(DialogInstallTest, ARunThatLeavesAPortionOutEndsWithErrors) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun, kReadOnlyManualPages);
    Display* d = run.display;
    ASSERT_NE(run.awaitOptions(), 0u) << run.err();
    pressMain(run, INSTALL_CLOSE);
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    const std::string problem = "  The path `/usr/local/kestal/man' is read only.\n";
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_NE(plan.find(problem), std::string::npos) << plan;

    answer(run, "Return");
    ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
    std::string lines = transcript(run);
    xvfb::saveTestScreenshot(d, messageWindow(d), "left-out");
    EXPECT_NE(lines.find("\nThe following problems were encountered:\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find(problem), std::string::npos) << lines;
    ASSERT_GE(lines.size(), 23u) << lines;
    EXPECT_EQ(lines.substr(lines.size() - 23), "\nCompleted with errors.") << lines;
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/bin/bin/kestal-info")));
    EXPECT_TRUE(exists(run.inside("/usr/local/kestal/lib/.installed/KRX_LIB")));
    EXPECT_FALSE(exists(run.inside("/usr/local/kestal/man/.installed/KRX_MAN")));
    keys(run.displayName, "KP_Enter"); // the status dialog's OK
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 1) << run.err();
}

// However the program is ended after a run with errors, its exit status is 1; after a later
// run without errors, 0: the status tells how the last run ended.
TEST(DialogInstallTest, TheExitStatusTellsHowTheLastRunEnded) {
    REQUIRE_ROOT_AND_X();
    struct Case {
        const char* how;
        MainButton first; // the button that starts the run with errors
        std::function<void(InstallerRun&)> end;
        int status;
    };
    auto okOnTheStatusDialog = [](InstallerRun& run) {
        Display* d = run.display;
        answer(run, "KP_Enter");
        ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0 || run.ended(); }));
        ASSERT_FALSE(run.ended()) << "ended at OK after Install";
    };
    const Case cases[] = {
        {"the main window closed by the window manager after Install & Close", INSTALL_CLOSE,
         [](InstallerRun& run) { closeByWindowManager(run.display, mainWindow(run.display)); }, 1},
        {"OK while a second confirmation waits, then Escape, then Cancel", INSTALL_CLOSE,
         [](InstallerRun& run) {
             Display* d = run.display;
             Window finished = topLevel(d, "Status_popup");
             ASSERT_NE(finished, 0u);
             moveWindow(run, finished, 500, 420);
             click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL));
             ASSERT_TRUE(waitFor([&] { return topLevel(d, "Confirm_popup") != 0; }));
             focus(run.displayName, finished);
             keys(run.displayName, "KP_Enter");
             ASSERT_TRUE(waitFor([&] { return !topLevel(d, "Status_popup") || run.ended(); }));
             ASSERT_FALSE(run.ended()) << "ended while a confirmation waited";
             answer(run, "Escape");
             ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));
             click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
         },
         1},
        {"OK after Install, then Cancel", INSTALL,
         [&](InstallerRun& run) {
             okOnTheStatusDialog(run);
             click(run.display, run.displayName,
                   panelButton(run.display, mainWindow(run.display), CANCEL));
         },
         1},
        {"a second run without errors, after Install & Close", INSTALL,
         [&](InstallerRun& run) {
             Display* d = run.display;
             okOnTheStatusDialog(run);
             ASSERT_TRUE(run.inNamespace("mount -o remount,rw /usr/local/kestal/man"));
             click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL_CLOSE));
             ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
             answer(run, "Return");
             ASSERT_TRUE(waitForRunEnd(run, 2)) << run.err();
             std::string lines = transcript(run);
             ASSERT_GE(lines.size(), 11u) << lines;
             EXPECT_EQ(lines.substr(lines.size() - 11), "\nCompleted.") << lines;
             EXPECT_TRUE(exists(run.inside("/usr/local/kestal/man/.installed/KRX_MAN")));
             keys(run.displayName, "KP_Enter");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        InstallerRun run(kSampleRun, kReadOnlyManualPages);
        Display* d = run.display;
        ASSERT_NE(run.awaitOptions(), 0u) << run.err();
        pressMain(run, c.first);
        ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
        answer(run, "Return");
        ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
        std::string lines = transcript(run);
        EXPECT_NE(lines.find("\nCompleted with errors."), std::string::npos) << lines;

        c.end(run);
        ASSERT_TRUE(waitFor([&] { return run.ended(); })) << "still running";
        EXPECT_EQ(run.status(), c.status) << run.err();
    }
}

// The README's trial as another user than root, with IgnoreRoot=1, as nobody: into a directory
// that the run makes for nobody below /tmp, everything is installed and registered; below a
// directory of another user (daemon) that every user may write, every location given there is
// refused and nothing is made there.
TEST(DialogInstallTest, ARunAsAnotherUserInstallsIntoItsOwnDirectoriesOnly) {
    REQUIRE_ROOT_AND_X();
    const std::string nobody =
        "setpriv --reuid=nobody --regid=nogroup --clear-groups env IgnoreRoot=1 ";
    const char* dirs[] = {"bin", "lib", "db", "man", "app-defaults", "msg_cat"};
    const char* types[] = {"BIN", "LIB", "ZEVDB", "MAN", "APPD", "CAT"};
    auto trial = [&](const std::string& root) {
        std::vector<std::string> args = kSampleRun;
        args.insert(args.begin() + 2, {"-Z", kSample + "/KRX.cfg"});
        for (int i = 0; i < 6; ++i)
            args.push_back(std::string(types[i]) + "=" + root + "/" + dirs[i]);
        return args;
    };

    {
        SCOPED_TRACE("into its own directory");
        InstallerRun run(trial("/tmp/nbk"), "", nobody);
        Display* d = run.display;
        ASSERT_NE(run.awaitOptions(), 0u) << run.err();
        pressMain(run, INSTALL);
        ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
        std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
        EXPECT_EQ(plan.find("refused"), std::string::npos) << plan;
        answer(run, "Return");
        ASSERT_TRUE(waitForRunEnd(run, 1)) << run.err();
        std::string lines = transcript(run);
        ASSERT_GE(lines.size(), 11u) << lines;
        EXPECT_EQ(lines.substr(lines.size() - 11), "\nCompleted.") << lines;
        EXPECT_NE(lines.find("Registering installation information...finished.\n"),
                  std::string::npos)
            << lines;
        struct stat st;
        ASSERT_EQ(stat(run.inside("/tmp/nbk/bin/bin/kestal-info").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        for (int i = 0; i < 6; ++i) {
            std::string location = "/tmp/nbk/" + std::string(dirs[i]);
            EXPECT_TRUE(exists(run.inside(location + "/.installed/KRX_" + types[i]))) << types[i];
        }
        EXPECT_TRUE(exists(run.inside("/tmp/nbk/db/registry")));
        keys(run.displayName, "KP_Enter");
        ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));
        click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
        ASSERT_TRUE(waitFor([&] { return run.ended(); }));
        EXPECT_EQ(run.status(), 0) << run.err();
    }
    {
        SCOPED_TRACE("into another user's directory");
        InstallerRun run(trial("/tmp/dd/kestal"),
                         "mkdir -m 1777 /tmp/dd && chown daemon /tmp/dd || exit 99\n", nobody);
        Display* d = run.display;
        ASSERT_NE(run.awaitOptions(), 0u) << run.err();
        pressMain(run, INSTALL);
        ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
        std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
        for (int i = 0; i < 6; ++i)
            EXPECT_NE(
                plan.find("  The location `/tmp/dd/kestal/" + std::string(dirs[i]) + "' of the "),
                std::string::npos)
                << dirs[i] << "\n"
                << plan;
        EXPECT_NE(plan.find("`/tmp/dd' on its path belongs to the user with id 1, neither root nor "
                            "the user the installer runs as."),
                  std::string::npos)
            << plan;
        answer(run, "Escape");
        ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));
        EXPECT_FALSE(exists(run.inside("/tmp/dd/kestal")));
        click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
        ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    }
}

// Without a server name the check files its failure and plans nothing: the confirmation
// cannot be continued, and Return cancels it.
TEST(DialogInstallTest, WithoutAServerNameThePlanCannotBeContinued) {
    REQUIRE_ROOT_AND_X();
    InstallerRun run(kSampleRun);
    Display* d = run.display;
    ASSERT_NE(run.awaitOptions(), 0u) << run.err();
    ASSERT_TRUE(setOptions(run));
    // The server name is the first row of the main window's fields: panel, "OuterGroup" (after
    // the panel's unmanaged title), "InsertGroup", its "VerticalGroup" (after the header), the
    // row, the value.
    Window main = mainWindow(d);
    replaceText(d, run.displayName, main, descendant(d, main, {0, 1, 0, 1, 0, 1}), "");
    click(d, run.displayName, panelButton(d, main, INSTALL));
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
    std::string plan = slurp(run.inside("/tmp/kestal.sinstall.status"));
    EXPECT_EQ(plan.find("Missing ZEV host argument."), 0u) << plan;
    xvfb::saveTestScreenshot(d, messageWindow(d), "cannot-continue");

    answer(run, "Return");
    ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));
    std::string log = run.debugLog();
    EXPECT_NE(log.find("Exiting goodbye"), std::string::npos) << log;
    EXPECT_EQ(log.find("starting zev gui doit."), std::string::npos) << log;
    click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
    ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    EXPECT_EQ(run.status(), 0) << run.err();
}

// A password typed into the main window's hidden entry, Install, Cancel at the confirmation,
// Reset: no copy of it is left anywhere in the program's memory, freed blocks included.
TEST(DialogInstallTest, NoCopyOfThePasswordOutlivesCancelledAttemptsAndReset) {
    REQUIRE_ROOT_AND_X();
    for (int attempts : {1, 3}) {
        SCOPED_TRACE("attempts: " + std::to_string(attempts));
        InstallerRun run(kSampleRun);
        Display* d = run.display;
        ASSERT_NE(run.awaitOptions(), 0u) << run.err();
        ASSERT_TRUE(setOptions(run));

        memscan::SecretPage page;
        ASSERT_NE(page.data(), nullptr);
        char* password = page.data();
        memscan::makeSecret(password, 24, static_cast<unsigned>(getpid() * 31 + attempts));
        // The installation password is the fourth row of the main window's fields (see the
        // server name's row above).
        Window main = mainWindow(d);
        replaceText(d, run.displayName, main, descendant(d, main, {0, 1, 0, 1, 3, 1}), "");
        std::string keyNames;
        for (const char* c = password; *c; ++c)
            keyNames += std::string(1, *c) + " ";
        keys(run.displayName, keyNames);
        EXPECT_FALSE(memscan::copiesOfTailIn(run.pid(), password, 12).empty()) << "typed";
        for (int i = 0; i < attempts; ++i) {
            click(d, run.displayName, panelButton(d, mainWindow(d), INSTALL));
            ASSERT_TRUE(waitFor([&] { return messageWindow(d) != 0; })) << run.err();
            answer(run, "Escape");
            ASSERT_TRUE(waitFor([&] { return messageWindow(d) == 0; }));
        }
        std::string log = run.debugLog();
        EXPECT_NE(log.find("\tIP=<install key>\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Set install password"), std::string::npos) << log;
        EXPECT_NE(log.find("Exiting goodbye"), std::string::npos) << log;
        click(d, run.displayName, panelButton(d, mainWindow(d), RESET));
        XSync(d, False);

        std::vector<std::uintptr_t> copies = memscan::copiesOfTailIn(run.pid(), password, 12);
        EXPECT_TRUE(copies.empty()) << copies.size() << " copies in the program's memory";
        click(d, run.displayName, panelButton(d, mainWindow(d), CANCEL));
        ASSERT_TRUE(waitFor([&] { return run.ended(); }));
    }
}

// A signal that ends the installer while a post-unpack script of the do step runs (a script of
// the engine's, in the command's own process group, which the signal alone does not reach):
// the script ends with the installer, which ends of that signal.
TEST(DialogInstallTest, ASignalThatEndsTheInstallerEndsItsPostUnpackScript) {
    REQUIRE_ROOT_AND_X();
    std::string pattern = std::string(SVRINST_BINARY_DIR) + "/signal-end-test-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    ASSERT_TRUE(mkdtemp(dir.data()));
    const std::string marks = dir.data();
    struct RemoveAtEnd {
        std::string path;
        ~RemoveAtEnd() { std::system(("rm -rf " + shellWord(path)).c_str()); }
    } removal{marks};
    const std::string started = marks + "/started", flag = marks + "/done";
    // The Binaries' package rebuilt with a script that goes silent for three seconds.
    const std::string setup =
        "cp -r " + shellWord(kSample) + " /tmp/media || exit 99\n" +
        "printf 'echo > %s; sleep 3; echo done > %s\\n' " + shellWord(started) + " " +
        shellWord(flag) + " > /tmp/slow-script || exit 99\n" +
        shellWord(std::string(SVRINST_BINARY_DIR) + "/tools/fppack") +
        " -o /tmp/media/FILE1.PKT -s /tmp/slow-script " +
        shellWord(kSource + "/media/sample/package-src/FILE1") + " || exit 99\n";
    // SIGINT is left out: a program started in the background by a shell ignores it.
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        unlink(started.c_str());
        InstallerRun run({"-Z", kSource + "/config/linux.cfg", "-c", "/tmp/media"}, setup);
        ASSERT_NE(run.awaitOptions(), 0u) << run.err();
        pressMain(run, INSTALL);
        ASSERT_TRUE(waitFor([&] { return messageWindow(run.display) != 0; })) << run.err();
        answer(run, "Return");
        ASSERT_TRUE(waitFor([&] { return exists(started) || run.ended(); })) << run.err();
        ASSERT_FALSE(run.ended()) << run.err();
        sleep(1);
        kill(run.pid(), sig);
        ASSERT_TRUE(waitFor([&] { return run.ended(); }));
        EXPECT_EQ(128 + sig, run.status()) << run.err();
        // By now the script would have written its flag.
        sleep(4);
        EXPECT_FALSE(exists(flag)) << "the post-unpack script went on";
        unlink(flag.c_str());
    }
}

} // namespace
