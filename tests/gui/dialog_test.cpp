// dialog_test.cpp: the installation dialog in this process, on the test's Xvfb server, driven
// with real input (xdotool). The driver's steps are stand-ins that record what the dialog
// hands them: the whole installation with the real steps is whole_install_test.cpp.
#include "MemoryScan.h"
#include "XvfbDisplay.h" // first: GoogleTest ahead of the X headers
#include "gui/DialogWindows.h"
#include "gui/InProcessDialog.h"
#include "gui/TwmWindowManager.h"

#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogBuilders.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"
#include "substrate/threads/cthread_internals.h"
#include "widgets/Invis.h"

#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// ---- The driver's steps, as the dialog sees them ----------------------------------------------

namespace stand_in {
std::string plan = "Unless you cancel, the following operations will be executed:\nplan";
std::vector<std::vector<std::string>> checks; // the vectors handed to the check step
bool lastVectorEndsWithNull = false;
int doits = 0;
int goodbyes = 0;
int statusLines = 0;                  // status lines the do step sends
bool holdDoStep = false;              // the do step sends "." until released
std::vector<std::string> doStepLines; // further status lines the do step sends, in order
bool doStepFails = false;             // the do step ends "Completed with errors."
bool checkFails = false;              // the check filed failures and planned nothing
bool keepPasswords = true;            // false: the recorded vectors hold no password values
} // namespace stand_in

int gui_zev_install_check(int argc, char** argv, char** text) {
    std::vector<std::string> vector;
    for (int i = 0; i < argc; ++i) {
        bool secret = !stand_in::keepPasswords && std::strncmp(argv[i], "IP=", 3) == 0;
        vector.push_back(secret ? "IP=<install key>" : argv[i]);
    }
    stand_in::checks.push_back(vector);
    stand_in::lastVectorEndsWithNull = argv[argc] == nullptr;
    *text = strdup(stand_in::plan.c_str());
    return 1;
}

bool gui_zev_check_failed() {
    return stand_in::checkFails;
}

int gui_zev_install_doit(const char** text) {
    ++stand_in::doits;
    for (int i = 0; i < stand_in::statusLines; ++i) {
        std::string line = "pushing package " + std::to_string(i) + " of " +
                           std::to_string(stand_in::statusLines) + "\n";
        status(line.c_str());
    }
    while (stand_in::holdDoStep)
        status(".");
    for (const std::string& line : stand_in::doStepLines)
        status(line.c_str());
    *text = stand_in::doStepFails ? kClosingWithErrorsText : kClosingText;
    return 1;
}

void gui_zev_goodbye() {
    ++stand_in::goodbyes;
}

namespace {

const std::vector<std::string> kItems = {
    "-Gname:Host name:vm:",        "-GIP:Installation password:hidden-default:1",
    "-Gkind:Kind:x,y,z:2",         "-LBIN:Binaries:/opt/k/bin:",
    "-LLIB:Libraries:/opt/k/lib:", "-LDB:Database:/db/a,/db/b:0:",
    "-Sopt:Start it:1:1",          "-Sfixed:Fixed:1:0",
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string valueOf(Widget w) {
    char* value = nullptr;
    XtVaGetValues(w, XmNvalue, &value, nullptr);
    std::string text = value ? value : "";
    if (XmIsTextField(w) || XmIsText(w))
        XtFree(value);
    return text;
}

using inprocess::childNamed;
using inprocess::childrenOf;
using inprocess::labelOf;
using inprocess::shellOf;
using inprocess::viewable;

// The dialog, built from kItems in this process. Each test starts from empty tables and a new
// application context.
class DialogTest : public inprocess::InProcessDialogTest {
protected:
    void SetUp() override {
        stand_in::checks.clear();
        stand_in::doits = stand_in::goodbyes = stand_in::statusLines = 0;
        stand_in::holdDoStep = false;
        stand_in::doStepLines.clear();
        stand_in::doStepFails = stand_in::checkFails = false;
        stand_in::keepPasswords = true;
        buildDialogs(items());
        x = connection;
    }

    // The item arguments the dialogs are built from.
    virtual const std::vector<std::string>& items() const { return kItems; }

    // The X server's time now: the timestamp of a zero-length append to a property of the
    // main window.
    static Time serverTime() {
        struct Probe {
            Atom property;
            Time time;
        } probe = {XInternAtom(connection, "SVRINST_TEST_CLOCK", False), CurrentTime};
        XtEventHandler record = [](Widget, XtPointer p, XEvent* e, Boolean*) {
            auto* probe = static_cast<Probe*>(p);
            if (e->type == PropertyNotify && e->xproperty.atom == probe->property)
                probe->time = e->xproperty.time;
        };
        XtAddEventHandler(top, PropertyChangeMask, False, record, &probe);
        XChangeProperty(connection, XtWindow(top), probe.property, XA_STRING, 8, PropModeAppend,
                        nullptr, 0);
        bool answered = pumpUntil([&] { return probe.time != CurrentTime; });
        XtRemoveEventHandler(top, PropertyChangeMask, False, record, &probe);
        EXPECT_TRUE(answered) << "no PropertyNotify";
        return probe.time;
    }

    // Posts the pane of a choice's menu with a click on its button and returns once one of its
    // items can be chosen with a click; false when the pane did not come up. The toolkit posts
    // on the press and takes a release within the multi-click time of that press for the end
    // of the posting click: the pane stays up and nothing is chosen. xdotool clicks as soon as
    // the pane is mapped, well within that time, so this waits it out on the server's clock,
    // as a hand on a mouse always does.
    bool postMenu(ChoiceField* choice) {
        click(choice->option_menu);
        Widget pane = XtParent(choice->buttons[0]);
        if (!pumpUntil([&] { return viewable(pane); }, 30))
            return false;
        Time posted = serverTime(); // not before the press that posted the pane
        std::uint32_t clickTime = static_cast<std::uint32_t>(XtGetMultiClickTime(connection));
        // 32-bit differences: the server's clock wraps.
        return pumpUntil(
            [&] { return static_cast<std::uint32_t>(serverTime() - posted) > clickTime; });
    }

    void focus(Widget w) {
        dialogwin::focus(display, XtWindow(shellOf(w)));
        settle();
    }

    void type(Widget field, const std::string& text) {
        focus(field);
        click(field);
        dialogwin::keys(display, "End shift+Home BackSpace");
        dialogwin::run(display, "xdotool type -- '" + text + "'");
        settle();
    }

    // Moves a dialog's window off the main window, as an administrator would with a window
    // manager (without one every window sits at 0,0 and covers the main window's buttons).
    void moveAway(Widget dialog, int toX = 600, int toY = 400) {
        Widget shell = shellOf(dialog);
        ASSERT_TRUE(pumpUntil([&] { return viewable(shell); }));
        dialogwin::run(display, "xdotool windowmove --sync " + std::to_string(XtWindow(shell)) +
                                    " " + std::to_string(toX) + " " + std::to_string(toY));
        ASSERT_TRUE(pumpUntil([&] { return shell->core.x == toX && shell->core.y == toY; }));
    }

    static Widget named(Widget root, const char* path) {
        Widget w = XtNameToWidget(root, path);
        EXPECT_NE(w, nullptr) << path;
        return w;
    }
    // A direct child by its name (names such as "Help..." hold the path separator).
    static Widget child(Widget parent, const char* name) {
        Widget w = childNamed(parent, name);
        EXPECT_NE(w, nullptr) << "no child " << name;
        return w;
    }
    static Widget optionsButton() {
        return child(named(mainPanel(), "OuterGroup.InsertGroup"), "Install Options...");
    }
    static Widget mainPanel() { return named(top, "ButtonHolder"); }
    static Widget optionsPanel() { return named(Pop, "ButtonHolder"); }
    static Widget field(const FieldList& list, int i) {
        return static_cast<EntryField*>(list.entries[i].detail)->widget;
    }
    static ChoiceField* choiceAt(const FieldList& list, int i) {
        return static_cast<ChoiceField*>(list.entries[i].detail);
    }

    // The top-level widget of the newest dialog (a dialog shell's child) with that name.
    static Widget newestDialog(Widget parent, const char* name) {
        Widget found = nullptr;
        for (Cardinal i = 0; i < parent->core.num_popups; ++i) {
            Widget shell = parent->core.popup_list[i];
            if (shell->core.being_destroyed)
                continue;
            for (Widget child : childrenOf(shell)) {
                if (std::strcmp(XtName(child), name) == 0)
                    found = child;
            }
        }
        return found;
    }

    // Opens the confirmation with "Install" and answers nothing yet.
    Widget installAndConfirm() {
        click(named(mainPanel(), "Install"));
        EXPECT_TRUE(pumpUntil([] { return viewable(confirm_dialog); }));
        return confirm_dialog;
    }

    std::vector<std::string> lastVector() const {
        return stand_in::checks.empty() ? std::vector<std::string>() : stand_in::checks.back();
    }

    Display* x = nullptr;
};

TEST_F(DialogTest, TheTwoWindowsAsBuilt) {
    // Without a window manager both windows sit at 0,0: the main window is raised for its
    // picture (an obscured window reads back black), then the options dialog again.
    XRaiseWindow(XtDisplay(top), XtWindow(top));
    settle();
    xvfb::saveTestScreenshot(x, XtWindow(top), "main");
    XRaiseWindow(XtDisplay(Pop), XtWindow(Pop));
    settle();
    xvfb::saveTestScreenshot(x, XtWindow(Pop), "options");

    // At start the options dialog is up and the main window waits, greyed.
    EXPECT_FALSE(XtIsSensitive(top));
    EXPECT_TRUE(XtIsSensitive(Pop));

    struct Panel {
        Widget panel;
        std::vector<std::string> buttons;
        const char* defaultButton;
        const char* header;
        const char* windowTitle;
    };
    for (const Panel& p : {Panel{mainPanel(),
                                 {"Install & Close", "Install", "Reset", "Cancel", "Help..."},
                                 "Install & Close",
                                 main_title,
                                 "Install Kestal Server"},
                           Panel{optionsPanel(),
                                 {"Set", "Cancel", "Help..."},
                                 "Set",
                                 options_title,
                                 "Install Kestal Server: Options"}}) {
        SCOPED_TRACE(p.header);
        std::vector<std::string> buttons;
        for (Widget child : childrenOf(p.panel)) {
            if (XtIsManaged(child) && XmIsPushButton(child))
                buttons.push_back(XtName(child));
        }
        EXPECT_EQ(buttons, p.buttons);
        Widget defaultButton = nullptr;
        XtVaGetValues(p.panel, XmNdefaultButton, &defaultButton, nullptr);
        ASSERT_NE(defaultButton, nullptr);
        EXPECT_STREQ(XtName(defaultButton), p.defaultButton);
        EXPECT_EQ(labelOf(named(p.panel, "OuterGroup.InsertGroup.frame.rowcol.label")), p.header);
        EXPECT_EQ(labelOf(p.panel, XmNdialogTitle), p.windowTitle);
    }
    EXPECT_NE(optionsButton(), nullptr);

    // Rows: labels with colons, value columns at position 40, the hidden entry empty.
    std::vector<std::string> labels;
    for (Widget row : childrenOf(named(mainPanel(), "OuterGroup.InsertGroup.VerticalGroup")))
        labels.push_back(labelOf(named(row, "Label")));
    EXPECT_EQ(labels, (std::vector<std::string>{"Host name:", "Installation password:", "Kind:"}));
    int position = 0;
    XtVaGetValues(field(general, 0), XmNleftPosition, &position, nullptr);
    EXPECT_EQ(position, 40);
    EXPECT_EQ(valueOf(field(general, 0)), "vm");
    Widget hidden = field(general, 1);
    EXPECT_EQ(XtClass(hidden), invisWidgetClass);
    EXPECT_STREQ(XtName(hidden), "EncryptedText");
    int columns = 0;
    XtVaGetValues(hidden, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 27);
    EXPECT_EQ(valueOf(hidden), "");

    // The choice menus show their defaults, the toggles their states.
    Widget history = nullptr;
    XtVaGetValues(choiceAt(general, 2)->option_menu, XmNmenuHistory, &history, nullptr);
    EXPECT_STREQ(XtName(history), "z");
    XtVaGetValues(choiceAt(locations, 2)->option_menu, XmNmenuHistory, &history, nullptr);
    EXPECT_STREQ(XtName(history), "/db/a");
    EXPECT_EQ(labelOf(named(optionsPanel(), "OuterGroup.InsertGroup.Border.Title")),
              "Specify Directory Locations:");
    for (int i = 0; i < 2; ++i) {
        Widget toggle = start_options.options[i].toggle;
        EXPECT_TRUE(XmToggleButtonGetState(toggle));
        EXPECT_EQ(XtIsSensitive(toggle), i == 0);
    }
    EXPECT_EQ(labelOf(start_options.options[0].toggle), "Start it");
}

TEST_F(DialogTest, OptionsDialogClosesBySetCancelOrTheWindowManager) {
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    Widget reopen = optionsButton();
    for (const Way& way : {
             Way{"Set", [&] { click(named(optionsPanel(), "Set")); }},
             Way{"Cancel", [&] { click(named(optionsPanel(), "Cancel")); }},
             Way{"window manager", [&] { dialogwin::closeByWindowManager(x, XtWindow(Pop)); }},
         }) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(viewable(Pop));
        EXPECT_FALSE(XtIsSensitive(top));
        way.close();
        EXPECT_TRUE(pumpUntil([] { return !viewable(Pop) && XtIsSensitive(top); }));
        click(reopen);
        EXPECT_TRUE(pumpUntil([] { return viewable(Pop); }));
    }
}

TEST_F(DialogTest, HelpDialogsShowTheirTexts) {
    ASSERT_TRUE(setOptions());
    Widget help = child(mainPanel(), "Help...");
    click(help);
    ASSERT_TRUE(pumpUntil([&] { return help->core.num_popups == 1; }));
    moveAway(help->core.popup_list[0], 250, 320);
    click(help);
    ASSERT_TRUE(pumpUntil([&] { return help->core.num_popups == 2; }));
    for (Cardinal i = 0; i < 2; ++i) {
        Widget box = childrenOf(help->core.popup_list[i]).at(0);
        EXPECT_STREQ(XtName(box), "Help");
        EXPECT_EQ(labelOf(box, XmNmessageString), help_msg);
        EXPECT_EQ(labelOf(box, XmNdialogTitle), "KAP Server Installation Help");
        EXPECT_EQ(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), nullptr);
        EXPECT_EQ(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), nullptr);
    }
    ASSERT_TRUE(pumpUntil([&] { return viewable(childrenOf(help->core.popup_list[1]).at(0)); }));
    xvfb::saveTestScreenshot(x, XtWindow(help->core.popup_list[1]), "main-help");
    // OK closes a help dialog.
    for (int i : {1, 0}) {
        SCOPED_TRACE(i);
        Widget box = childrenOf(help->core.popup_list[i]).at(0);
        click(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        EXPECT_TRUE(pumpUntil([&] { return !viewable(box); }));
    }

    click(optionsButton());
    Widget optionsHelp = child(optionsPanel(), "Help...");
    click(optionsHelp);
    ASSERT_TRUE(pumpUntil([&] { return optionsHelp->core.num_popups == 1; }));
    EXPECT_EQ(labelOf(childrenOf(optionsHelp->core.popup_list[0]).at(0), XmNmessageString),
              help_msg2);
}

TEST_F(DialogTest, ChangedFieldsGoToTheCheckAndResetRestoresThem) {
    // A text, a choice and a toggle changed by hand.
    Widget binaries = field(locations, 0);
    type(binaries, "/srv/bin");
    ChoiceField* database = choiceAt(locations, 2);
    bool posted = postMenu(database);
    xvfb::saveTestScreenshot(x, DefaultRootWindow(x), "menu");
    ASSERT_TRUE(posted);
    click(database->buttons[1]);
    ASSERT_TRUE(pumpUntil([&] { return database->current_index == 1; }));
    click(start_options.options[0].toggle);
    ASSERT_TRUE(pumpUntil([] { return start_options.options[0].current_state == 0; }));
    ASSERT_TRUE(setOptions());
    type(field(general, 1), "pw");

    // The vector: the title, general, locations, toggles, in argument order, then a null.
    installAndConfirm();
    EXPECT_EQ(lastVector(),
              (std::vector<std::string>{"Kestal KAP Server Install", "name=vm", "IP=pw", "kind=z",
                                        "BIN=/srv/bin", "LIB=/opt/k/lib", "DB=/db/b", "opt=FALSE",
                                        "fixed=TRUE"}));
    EXPECT_TRUE(stand_in::lastVectorEndsWithNull);
    click(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));

    // Reset: every field back to its default; the hidden entry now holds its default.
    click(named(mainPanel(), "Reset"));
    EXPECT_EQ(valueOf(binaries), "/opt/k/bin");
    Widget history = nullptr;
    XtVaGetValues(database->option_menu, XmNmenuHistory, &history, nullptr);
    EXPECT_EQ(history, database->buttons[0]);
    EXPECT_TRUE(XmToggleButtonGetState(start_options.options[0].toggle));
    installAndConfirm();
    EXPECT_EQ(lastVector(),
              (std::vector<std::string>{"Kestal KAP Server Install", "name=vm", "IP=hidden-default",
                                        "kind=z", "BIN=/opt/k/bin", "LIB=/opt/k/lib", "DB=/db/a",
                                        "opt=TRUE", "fixed=TRUE"}));
}

TEST_F(DialogTest, ConfirmationCancelledByButtonOrWindowManager) {
    ASSERT_TRUE(setOptions());
    struct Way {
        const char* name;
        std::function<void(Widget)> cancel;
    };
    int attempts = 0;
    for (const Way& way : {
             Way{"Cancel",
                 [&](Widget c) { click(XmMessageBoxGetChild(c, XmDIALOG_CANCEL_BUTTON)); }},
             Way{"window manager",
                 [&](Widget c) { dialogwin::closeByWindowManager(x, XtWindow(XtParent(c))); }},
         }) {
        SCOPED_TRACE(way.name);
        stand_in::plan = std::string("plan of attempt ") + way.name;
        Widget confirmation = installAndConfirm();
        ++attempts;
        EXPECT_FALSE(XtIsSensitive(top));
        EXPECT_EQ(valueOf(named(confirmation, "*PlanText")), stand_in::plan);
        EXPECT_EQ(labelOf(confirmation, XmNdialogTitle), "KAP Install");
        EXPECT_EQ(labelOf(XmMessageBoxGetChild(confirmation, XmDIALOG_OK_BUTTON)),
                  "Continue Install");
        EXPECT_EQ(XmMessageBoxGetChild(confirmation, XmDIALOG_HELP_BUTTON), nullptr);
        // The status file holds the plan and three newlines, replaced at every Install.
        EXPECT_EQ(slurp(statusFile), stand_in::plan + "\n\n\n");
        if (attempts == 1)
            xvfb::saveTestScreenshot(x, XtWindow(XtParent(confirmation)), "confirmation");

        way.cancel(confirmation);
        EXPECT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
        EXPECT_EQ(stand_in::goodbyes, attempts);
        EXPECT_EQ(stand_in::doits, 0);
        EXPECT_EQ(status_dialog, nullptr);
    }
}

TEST_F(DialogTest, ContinueRunsTheWorkerWithALiveTranscript) {
    ASSERT_TRUE(setOptions());
    stand_in::holdDoStep = true;
    stand_in::statusLines = 3;
    Widget confirmation = installAndConfirm();
    click(XmMessageBoxGetChild(confirmation, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return status_text && viewable(status_dialog); }));
    Widget dialog = status_dialog;

    // While the do step runs: lines arrive, OK is insensitive, the main window greyed.
    ASSERT_TRUE(pumpUntil([] { return valueOf(status_text).find("...") != std::string::npos; }));
    EXPECT_EQ(labelOf(dialog, XmNmessageString), "Installing KAP Server...");
    EXPECT_FALSE(XtIsSensitive(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
    EXPECT_EQ(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON), nullptr);
    EXPECT_FALSE(XtIsSensitive(top));
    EXPECT_TRUE(installation_running());
    xvfb::saveTestScreenshot(x, XtWindow(XtParent(dialog)), "running");

    stand_in::holdDoStep = false;
    ASSERT_TRUE(pumpUntil([] { return !installation_running(); }));
    std::string transcript = valueOf(status_text);
    EXPECT_EQ(transcript.substr(0, 45), "pushing package 0 of 3\npushing package 1 of 3");
    EXPECT_EQ(transcript.substr(transcript.size() - 12), ".\nCompleted.");
    EXPECT_TRUE(XtIsSensitive(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
    EXPECT_TRUE(XtIsSensitive(top));
    EXPECT_EQ(stand_in::doits, 1);
    EXPECT_EQ(stand_in::goodbyes, 1);
    settle();
    xvfb::saveTestScreenshot(x, XtWindow(XtParent(dialog)), "done");

    // A second Install while the finished run's dialog is open: its lines go there; OK on the
    // old dialog then leaves the newer transcript alone.
    moveAway(dialog);
    installAndConfirm();
    status("a line of the second check\n");
    EXPECT_NE(valueOf(status_text).find("a line of the second check"), std::string::npos);
    stand_in::statusLines = 0;
    click(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([&] { return status_dialog != dialog && !installation_running(); }));
    Widget second = status_dialog;
    moveAway(second, 100, 400);
    click(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([&] { return newestDialog(top, "Status") == second; }));
    EXPECT_EQ(status_text, named(second, "*StatusText"));
    click(XmMessageBoxGetChild(second, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return status_text == nullptr; }));

    // Lines with no status dialog open go nowhere, and the sender still goes on.
    status("nobody sees this\n");
}

// The worker runs the transcript on the 64 KiB stack start-up gives every thread.
TEST_F(DialogTest, TranscriptOfThousandsOfLinesOnTheWorkersStack) {
    ASSERT_TRUE(setOptions());
    stand_in::statusLines = 3000;
    click(XmMessageBoxGetChild(installAndConfirm(), XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return stand_in::doits == 1 && !installation_running(); }, 600));
    std::string transcript = valueOf(status_text);
    EXPECT_NE(transcript.find("pushing package 2999 of 3000\n\nCompleted."), std::string::npos);
    std::printf("deepest stack use of an execution context so far: %ld bytes (scale %ld)\n",
                substrate::big_stack, substrate::cthread_stack_scale);
}

// A window manager's close is ignored while an installation is under way (its confirmation
// waiting, its worker running), for the main window and the status dialog alike; once the run
// has ended, closing the status dialog is its OK.
TEST_F(DialogTest, WindowManagerClosesWaitForTheRunToEnd) {
    ASSERT_TRUE(setOptions());
    Widget confirmation = installAndConfirm();
    dialogwin::closeByWindowManager(x, XtWindow(top));
    settle();
    EXPECT_TRUE(viewable(top)) << "main window closed while the confirmation waits";

    stand_in::holdDoStep = true;
    click(XmMessageBoxGetChild(confirmation, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return status_text && viewable(status_dialog); }));
    Widget dialog = status_dialog;
    Widget shell = XtParent(dialog);
    for (Widget closed : {shell, top}) {
        SCOPED_TRACE(XtName(closed));
        dialogwin::closeByWindowManager(x, XtWindow(closed));
        settle();
        EXPECT_TRUE(viewable(closed));
        EXPECT_TRUE(viewable(shell));
        EXPECT_TRUE(viewable(top));
        EXPECT_EQ(status_dialog, dialog);
        EXPECT_TRUE(installation_running());
    }

    stand_in::holdDoStep = false;
    ASSERT_TRUE(pumpUntil([] { return !installation_running(); }));
    EXPECT_NE(valueOf(status_text).find("Completed."), std::string::npos);
    dialogwin::closeByWindowManager(x, XtWindow(shell));
    EXPECT_TRUE(pumpUntil([] { return status_dialog == nullptr && status_text == nullptr; }));
    EXPECT_EQ(newestDialog(top, "Status"), nullptr);
    EXPECT_TRUE(viewable(top));
}

// Cancel in the options dialog, or the window manager's close, puts back what the dialog showed
// when it was opened; Set keeps what was chosen.
TEST_F(DialogTest, OptionsCancelRestoresTheValuesItWasOpenedWith) {
    Widget binaries = field(locations, 0);
    ChoiceField* database = choiceAt(locations, 2);
    ToggleOption& start = start_options.options[0];
    auto change = [&](const std::string& path, int choice) {
        type(binaries, path);
        ASSERT_TRUE(postMenu(database));
        click(database->buttons[choice]);
        Widget pane = XtParent(database->buttons[choice]);
        ASSERT_TRUE(pumpUntil([&] { return !viewable(pane); }, 30)) << "the pane stayed up";
        ASSERT_EQ(database->current_index, choice);
        int before = start.current_state;
        click(start.toggle);
        ASSERT_TRUE(pumpUntil([&] { return start.current_state != before; }));
    };
    struct Round {
        const char* closedBy;          // a button, or the window manager
        const char* path;              // typed
        int choice;                    // chosen
        std::vector<std::string> sent; // BIN, DB and opt as Install sends them afterwards
    };
    const char* const windowManager = "the window manager";
    const Round rounds[] = {
        {"Set", "/srv/bin", 1, {"BIN=/srv/bin", "DB=/db/b", "opt=FALSE"}},
        {"Cancel", "/srv/typo", 0, {"BIN=/srv/bin", "DB=/db/b", "opt=FALSE"}}, // as opened
        {windowManager, "/srv/typo2", 0, {"BIN=/srv/bin", "DB=/db/b", "opt=FALSE"}},
        {"Set", "/srv/bin2", 0, {"BIN=/srv/bin2", "DB=/db/a", "opt=TRUE"}},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(std::string(round.closedBy) + " after typing " + round.path);
        if (!viewable(Pop)) {
            click(optionsButton());
            ASSERT_TRUE(pumpUntil([] { return viewable(Pop); }));
        }
        change(round.path, round.choice);
        if (round.closedBy == windowManager)
            dialogwin::closeByWindowManager(x, XtWindow(Pop));
        else
            click(named(optionsPanel(), round.closedBy));
        ASSERT_TRUE(pumpUntil([] { return !viewable(Pop) && XtIsSensitive(top); }));

        std::string shownDb = round.sent[1].substr(3);
        EXPECT_EQ("BIN=" + valueOf(binaries), round.sent[0]);
        Widget history = nullptr;
        XtVaGetValues(database->option_menu, XmNmenuHistory, &history, nullptr);
        EXPECT_EQ(XtName(history), shownDb);
        EXPECT_EQ(XmToggleButtonGetState(start.toggle) ? "opt=TRUE" : "opt=FALSE", round.sent[2]);

        click(XmMessageBoxGetChild(installAndConfirm(), XmDIALOG_CANCEL_BUTTON));
        ASSERT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
        std::vector<std::string> sent = lastVector();
        ASSERT_EQ(sent.size(), 9u);
        EXPECT_EQ((std::vector<std::string>{sent[4], sent[6], sent[7]}), round.sent);
    }
}

// Under a real window manager: the options dialog closed from its title bar (twm's f.delete)
// puts back what it showed when it was opened, as its Cancel does, so a typo dismissed that
// way never reaches the check.
TEST_F(DialogTest, ClosedFromTwmsTitleBarTheOptionsDialogKeepsNoTypo) {
    Widget binaries = field(locations, 0);
    ChoiceField* database = choiceAt(locations, 2);
    ToggleOption& start = start_options.options[0];
    type(binaries, "/srv/typo");
    ASSERT_TRUE(postMenu(database));
    click(database->buttons[1]);
    ASSERT_TRUE(pumpUntil([&] { return database->current_index == 1; }));
    click(start.toggle);
    ASSERT_TRUE(pumpUntil([&] { return start.current_state == 0; }));
    {
        dialogwin::Twm twm(display);
        ASSERT_TRUE(twm.ok()) << twm.error();
        ASSERT_NE(twm.frameOf(x, XtWindow(Pop)), 0u) << "twm did not frame the options dialog";
        settle();
        xvfb::saveTestScreenshot(x, DefaultRootWindow(x), "framed");
        ASSERT_TRUE(twm.close(x, display, XtWindow(Pop))) << "no title bar";
        EXPECT_TRUE(pumpUntil([] { return !viewable(Pop) && XtIsSensitive(top); }, 30));
        EXPECT_TRUE(twm.ok()) << twm.error();
    }
    EXPECT_EQ(valueOf(binaries), "/opt/k/bin");
    Widget history = nullptr;
    XtVaGetValues(database->option_menu, XmNmenuHistory, &history, nullptr);
    EXPECT_EQ(history, database->buttons[0]);
    EXPECT_TRUE(XmToggleButtonGetState(start.toggle));

    click(XmMessageBoxGetChild(installAndConfirm(), XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
    std::vector<std::string> sent = lastVector();
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ((std::vector<std::string>{sent[4], sent[6], sent[7]}),
              (std::vector<std::string>{"BIN=/opt/k/bin", "DB=/db/a", "opt=TRUE"}));
}

// A check that filed failures and planned nothing cannot be continued: "Continue Install" is
// insensitive and Return cancels. Any other plan keeps "Continue Install" as the default.
TEST_F(DialogTest, AFailedEmptyPlanCannotBeContinued) {
    ASSERT_TRUE(setOptions());
    struct Case {
        bool checkFails;
        const char* plan;
        unsigned char defaultButton;
        int doits; // after Return
    };
    const Case cases[] = {
        {false, "Unless you cancel, the following operations will be executed:\nplan",
         XmDIALOG_OK_BUTTON, 1},
        {true,
         "Missing ZEV host argument.\n\nUnless you cancel, the following operations will be "
         "executed:\n",
         XmDIALOG_CANCEL_BUTTON, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkFails ? "failed" : "planned");
        stand_in::checkFails = c.checkFails;
        stand_in::plan = c.plan;
        stand_in::doits = stand_in::goodbyes = 0;
        Widget confirmation = installAndConfirm();
        Widget ok = XmMessageBoxGetChild(confirmation, XmDIALOG_OK_BUTTON);
        Widget cancel = XmMessageBoxGetChild(confirmation, XmDIALOG_CANCEL_BUTTON);
        EXPECT_EQ(XtIsSensitive(ok), !c.checkFails);
        unsigned char defaultType = 0;
        Widget defaultButton = nullptr;
        XtVaGetValues(confirmation, XmNdefaultButtonType, &defaultType, XmNdefaultButton,
                      &defaultButton, nullptr);
        EXPECT_EQ(defaultType, c.defaultButton);
        EXPECT_EQ(defaultButton, c.checkFails ? cancel : ok);
        if (c.checkFails) {
            settle();
            xvfb::saveTestScreenshot(x, XtWindow(XtParent(confirmation)), "cannot-continue");
        }

        focus(confirmation);
        dialogwin::keys(display, "Return");
        ASSERT_TRUE(pumpUntil([] { return stand_in::goodbyes == 1 && XtIsSensitive(top); }));
        EXPECT_EQ(stand_in::doits, c.doits);
        if (status_dialog) {
            ASSERT_TRUE(closeStatus(status_dialog));
        }
    }
}

// When the run ends the status dialog says how it ended, with the matching symbol.
TEST_F(DialogTest, AFinishedStatusDialogShowsTheOutcome) {
    ASSERT_TRUE(setOptions());
    struct Case {
        bool fails;
        const char* message;
        unsigned char type;
        const char* closing;
        const char* shot;
    };
    const Case cases[] = {
        {false, "KAP Server installation completed.", XmDIALOG_INFORMATION, "\nCompleted.",
         "completed"},
        {true, "KAP Server installation completed with errors.", XmDIALOG_ERROR,
         "\nCompleted with errors.", "completed-with-errors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        stand_in::doStepFails = c.fails;
        stand_in::holdDoStep = true;
        click(XmMessageBoxGetChild(installAndConfirm(), XmDIALOG_OK_BUTTON));
        ASSERT_TRUE(pumpUntil([] { return status_text && viewable(status_dialog); }));
        Widget dialog = status_dialog;
        Pixmap working = 0;
        XtVaGetValues(dialog, XmNsymbolPixmap, &working, nullptr);
        stand_in::holdDoStep = false;
        ASSERT_TRUE(pumpUntil([] { return !installation_running(); }));

        EXPECT_EQ(labelOf(dialog, XmNmessageString), c.message);
        unsigned char type = 0;
        Pixmap symbol = 0;
        XtVaGetValues(dialog, XmNdialogType, &type, XmNsymbolPixmap, &symbol, nullptr);
        EXPECT_EQ(type, c.type);
        EXPECT_NE(symbol, working);
        std::string transcript = valueOf(status_text);
        EXPECT_EQ(transcript.substr(transcript.rfind('\n')), std::string(c.closing).substr(0));
        EXPECT_EQ(last_run_failed(), c.fails);
        settle();
        xvfb::saveTestScreenshot(x, XtWindow(XtParent(dialog)), c.shot);
        ASSERT_TRUE(closeStatus(dialog));
    }
}

// The engine's progress dots end with a line end before the next text, unless it starts one
// or is a progress mark.
TEST_F(DialogTest, ProgressDotsEndBeforeTheNextText) {
    ASSERT_TRUE(setOptions());
    struct Case {
        const char* why;
        std::vector<std::string> lines;
        const char* transcript;
    };
    const Case cases[] = {
        {"output after dots",
         {"Unpacking FILE1.PKT in /opt/k/bin ", ".", ".", "bin/\nbin/kestal-info\n"},
         "Unpacking FILE1.PKT in /opt/k/bin ..\nbin/\nbin/kestal-info\n\nCompleted."},
        {"a line end after dots",
         {"Unpacking ", ".", "\nbin/\n"},
         "Unpacking .\nbin/\n\nCompleted."},
        {"no dots", {"Unpacking ", "bin/\n"}, "Unpacking bin/\n\nCompleted."},
        {"dots at the end", {"Unpacking ", ".", "."}, "Unpacking ..\nCompleted."},
        // Dots between the marks of a transfer stay in the row; the row of 50 ends with its
        // label, and the text after the last mark follows it.
        {"marks between dots",
         {">", ">", ".", ">", ">", ".", ">", " completed.\n\n"},
         ">>.>>.> completed.\n\n\nCompleted."},
        {"a row of marks ends after dots",
         {">", ".", "(25Mb)\n >", ".", ".", ">", ".", "bin/\n"},
         ">.(25Mb)\n >..>.\nbin/\n\nCompleted."},
        {"a status text after dots",
         {">", ".", " completed.\n\n"},
         ">.\n completed.\n\n\nCompleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        stand_in::doStepLines = c.lines;
        click(XmMessageBoxGetChild(installAndConfirm(), XmDIALOG_OK_BUTTON));
        ASSERT_TRUE(pumpUntil([] { return status_dialog && !installation_running(); }));
        EXPECT_EQ(valueOf(status_text), c.transcript);
        ASSERT_TRUE(closeStatus(status_dialog));
    }
}

// ---- Choices longer than their menu shows ----------------------------------------------------

// A database location of 120 characters below a region's directory, as an index may offer.
std::string regionDatabase(const std::string& region, int number) {
    std::string start = "/tmp/kestal/region-" + region + "/";
    std::string end = "/db-0000" + std::to_string(number);
    return start + std::string(120 - start.size() - end.size(), 'x') + end;
}

// Three that differ in the middle or at the end; the first is the default.
const std::vector<std::string> kRegionItems = {
    "-Gname:Host name:vm:",
    "-LBIN:Binaries:/opt/k/bin:",
    "-LDB:Server database:" + regionDatabase("east", 1) + "," + regionDatabase("east", 2) + "," +
        regionDatabase("west", 1) + ":0:",
    "-Sopt:Start it:1:1",
};

class LongChoicesDialogTest : public DialogTest {
protected:
    const std::vector<std::string>& items() const override { return kRegionItems; }

    // The database menu shows choice i, and the options dialog its whole text, every character
    // of it in view.
    ::testing::AssertionResult showsWhole(int i) {
        ChoiceField* database = choiceAt(locations, 1);
        Widget history = nullptr;
        XtVaGetValues(database->option_menu, XmNmenuHistory, &history, nullptr);
        if (history != database->buttons[i])
            return ::testing::AssertionFailure() << "the menu shows " << XtName(history);
        std::string label = labelOf(XmOptionButtonGadget(database->option_menu));
        if (label != labelOf(database->buttons[i]))
            return ::testing::AssertionFailure() << "the menu's button reads " << label;
        Widget whole = XtNameToWidget(Pop, "*SelectedChoice");
        if (!whole)
            return ::testing::AssertionFailure() << "no SelectedChoice in the options dialog";
        if (valueOf(whole) != database->choices[i])
            return ::testing::AssertionFailure() << "SelectedChoice reads " << valueOf(whole);
        if (viewable(whole)) {
            settle();
            Position x = 0, y = 0;
            Dimension height = 0;
            XtVaGetValues(whole, XmNheight, &height, nullptr);
            for (XmTextPosition at : {XmTextPosition(0), XmTextGetLastPosition(whole) - 1}) {
                if (!XmTextPosToXY(whole, at, &x, &y) || y > static_cast<Position>(height))
                    return ::testing::AssertionFailure() << "character " << at << " not in view";
            }
        }
        return ::testing::AssertionSuccess();
    }

    void choose(int i) {
        ChoiceField* database = choiceAt(locations, 1);
        ASSERT_TRUE(postMenu(database));
        click(database->buttons[i]);
        ASSERT_TRUE(pumpUntil([&] { return database->current_index == i; }));
        settle();
    }

    void openOptions() {
        click(optionsButton());
        ASSERT_TRUE(pumpUntil([] { return viewable(Pop); }));
        settle();
    }

    void expectOnScreen(Widget w) {
        Widget shell = shellOf(w);
        Screen* screen = XtScreen(shell);
        Position x = 0, y = 0;
        XtTranslateCoords(shell, 0, 0, &x, &y);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + shell->core.width, WidthOfScreen(screen)) << XtName(shell);
        EXPECT_LE(y + shell->core.height, HeightOfScreen(screen)) << XtName(shell);
    }
};

// The three choices look apart in the menu; the options dialog shows the whole of the chosen
// one when it is chosen, after Cancel and after Reset; Install sends the whole choice.
TEST_F(LongChoicesDialogTest, ChoicesLookApartAndTheChosenOneIsShownWhole) {
    ChoiceField* database = choiceAt(locations, 1);
    std::set<std::string> labels;
    for (int i = 0; i < database->choice_count; ++i) {
        EXPECT_STREQ(XtName(database->buttons[i]), database->choices[i]);
        labels.insert(labelOf(database->buttons[i]));
    }
    EXPECT_EQ(labels.size(), 3u) << ::testing::PrintToString(labels);
    EXPECT_TRUE(showsWhole(0));
    for (Widget w : {top, Pop})
        expectOnScreen(w);

    choose(2);
    EXPECT_TRUE(showsWhole(2));
    XRaiseWindow(x, XtWindow(Pop));
    settle();
    xvfb::saveTestScreenshot(x, XtWindow(Pop), "west-chosen");
    click(named(optionsPanel(), "Cancel"));
    ASSERT_TRUE(pumpUntil([] { return !viewable(Pop) && XtIsSensitive(top); }));
    EXPECT_TRUE(showsWhole(0));

    openOptions();
    choose(2);
    ASSERT_TRUE(setOptions());
    click(XmMessageBoxGetChild(installAndConfirm(), XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
    ASSERT_EQ(lastVector().size(), 5u);
    EXPECT_EQ(lastVector()[3], "DB=" + regionDatabase("west", 1));

    click(named(mainPanel(), "Reset"));
    openOptions();
    EXPECT_TRUE(showsWhole(0));
    for (Widget w : {top, Pop})
        expectOnScreen(w);
    XRaiseWindow(x, XtWindow(Pop));
    settle();
    xvfb::saveTestScreenshot(x, XtWindow(Pop), "after-reset");
}

// ---- The installation password in this process's memory --------------------------------------

// Copies of what is typed into the hidden entry, freed blocks included: Install leaves none
// beside the entry's own once the check has its argument, and after Reset none is left.
TEST_F(DialogTest, NoCopyOfThePasswordOutlivesTheCheckAndReset) {
    stand_in::keepPasswords = false;
    ASSERT_TRUE(setOptions());

    // A password made here, in a page the scan leaves out, never spelt out in the program's
    // text; typed key by key. Its tail is what a freed block still shows of it.
    memscan::SecretPage page;
    ASSERT_NE(page.data(), nullptr);
    char* password = page.data();
    memscan::makeSecret(password, 24, static_cast<unsigned>(getpid()) * 2654435761u);
    std::string keyNames;
    for (const char* c = password; *c; ++c)
        keyNames += std::string(1, *c) + " ";
    auto copies = [&] { return memscan::copiesOfTail(page, password, 12).size(); };
    ASSERT_EQ(copies(), 0u);

    Widget hidden = field(general, 1);
    focus(hidden);
    click(hidden);
    dialogwin::keys(display, keyNames);
    settle();
    char* typed = nullptr; // the entry's own copy, compared in place
    XtVaGetValues(hidden, XmNvalue, &typed, nullptr);
    ASSERT_TRUE(typed && std::strcmp(typed, password) == 0);
    std::size_t entrysOwn = copies();
    EXPECT_GE(entrysOwn, 1u);

    Widget confirmation = installAndConfirm();
    EXPECT_EQ(lastVector().at(2), "IP=<install key>");
    EXPECT_EQ(copies(), entrysOwn) << "copies made by Install outlive the check";
    click(XmMessageBoxGetChild(confirmation, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));

    click(named(mainPanel(), "Reset"));
    EXPECT_EQ(valueOf(hidden), "hidden-default");
    EXPECT_EQ(copies(), 0u) << "copies of the password after Reset";
}

} // namespace
