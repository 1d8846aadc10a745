// dialog_look_test.cpp: what the administrator sees of the installation dialog, measured on the
// test's Xvfb screen (1024x768): every window stays on the screen whatever the index's labels
// and choices or the plan's length, the plan's long lines wrap instead of scrolling sideways,
// the toggles show their state, the fields line up, and each top-level window has its own
// title. The dialog is built in this process; the driver's steps are stand-ins: the check
// returns the plan a test sets and records what it was handed.
#include "XvfbDisplay.h" // first: GoogleTest ahead of the X headers
#include "gui/DialogWindows.h"
#include "gui/InProcessDialog.h"

#include "install/CommandExecutionFeeds.h"
#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"

#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// ---- The driver's steps, as the dialog sees them ----------------------------------------------

namespace stand_in {
std::string plan = "Unless you cancel, the following operations will be executed:\n";
std::vector<std::string> vector;      // what the last check was handed
std::vector<std::string> doStepLines; // status lines the do step sends
} // namespace stand_in

int gui_zev_install_check(int argc, char** argv, char** text) {
    stand_in::vector.assign(argv, argv + argc);
    *text = strdup(stand_in::plan.c_str());
    return 1;
}

bool gui_zev_check_failed() {
    return false;
}

int gui_zev_install_doit(const char** text) {
    for (const std::string& line : stand_in::doStepLines)
        status(line.c_str());
    *text = "\nCompleted.";
    return 1;
}

void gui_zev_goodbye() {}

namespace {

// An index's label of 87 characters (88 with the colon the dialog adds).
const std::string kLongLabel =
    "Directory that holds the shared libraries every client and the server loads at start-up";

const std::vector<std::string> kItems = {
    "-Gname:Host name:vm:",        "-GIP:Installation password:hidden-default:1",
    "-Gkind:Kind:x,y,z:2",         "-LBIN:Binaries:/opt/k/bin:",
    "-LLIB:Libraries:/opt/k/lib:", "-LDB:Database:/db/a,/db/b:0:",
    "-Sopt:Start it:1:1",
};

const std::vector<std::string> kLongLabelItems = {
    "-Gname:" + kLongLabel + ":vm:",     "-GIP:Installation password::1",
    "-Gkind:" + kLongLabel + ":x,y,z:2", "-LBIN:" + kLongLabel + ":/opt/k/bin:",
    "-LDB:Database:/db/a,/db/b:0:",      "-Sopt:" + kLongLabel + ":1:1",
};

// Two choices of 120 characters that differ only in their last character, as two databases
// deep in one directory tree do.
const std::string kLongChoiceA = "/export/kestal/" + std::string(103, 'd') + "/a";
const std::string kLongChoiceB = "/export/kestal/" + std::string(103, 'd') + "/b";

const std::vector<std::string> kLongChoiceItems = {
    "-Gname:" + kLongLabel + ":" + std::string(150, 'v') + ":",
    "-GIP:Installation password::1",
    "-Gkind:" + kLongLabel + ":" + kLongChoiceA + "," + kLongChoiceB + ":0",
    "-LBIN:" + kLongLabel + ":/export/kestal/" + std::string(135, 'b') + ":",
    "-LDB:Database:" + kLongChoiceA + "," + kLongChoiceB + ":1",
    "-Sopt:" + kLongLabel + ":1:1",
};

using inprocess::childNamed;
using inprocess::childrenOf;
using inprocess::labelOf;
using inprocess::shellOf;
using inprocess::viewable;

// A widget's or gadget's place on the screen, borders included.
struct ScreenRect {
    int x, y, width, height;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

ScreenRect onScreen(Widget w) {
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, XmNborderWidth, &border, nullptr);
    Position x = 0, y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    return ScreenRect{x - border, y - border, width + 2 * border, height + 2 * border};
}

// The whole of w lies on the screen.
::testing::AssertionResult insideScreen(Widget w) {
    Screen* screen = XtScreenOfObject(w);
    ScreenRect r = onScreen(w);
    if (r.x >= 0 && r.y >= 0 && r.right() <= WidthOfScreen(screen) &&
        r.bottom() <= HeightOfScreen(screen))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << XtName(w) << " at " << r << " is not inside the " << WidthOfScreen(screen) << "x"
           << HeightOfScreen(screen) << " screen";
}

// Every managed push button (widget or gadget) below w (menus, in pop-up shells of their own, left
// out).
void pushButtonsBelow(Widget w, std::vector<Widget>& out) {
    if (!XtIsComposite(w))
        return;
    for (Widget child : childrenOf(w)) {
        if (!XtIsManaged(child))
            continue;
        if (XmIsPushButton(child) || XmIsPushButtonGadget(child))
            out.push_back(child);
        pushButtonsBelow(child, out);
    }
}

// A window and every button on it lie on the screen.
void expectWindowOnScreen(Widget shell) {
    SCOPED_TRACE(XtName(XtIsShell(shell) ? childrenOf(shell).at(0) : shell));
    EXPECT_TRUE(insideScreen(shell));
    std::vector<Widget> buttons;
    pushButtonsBelow(shell, buttons);
    EXPECT_FALSE(buttons.empty());
    for (Widget button : buttons)
        EXPECT_TRUE(insideScreen(button));
}

std::string windowTitle(Widget shell) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(XtDisplay(shell), XtWindow(shell), &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Pixels darker than a quarter of full intensity in every channel: the check mark and the
// label's text, not the grey faces and shadows around them.
int darkPixels(const xvfb::Pixels& p) {
    int n = 0;
    for (unsigned long rgb : p.rgb) {
        if (((rgb >> 16) & 0xff) < 0x40 && ((rgb >> 8) & 0xff) < 0x40 && (rgb & 0xff) < 0x40)
            ++n;
    }
    return n;
}

// Both dialogs built in this process from the given item arguments.
class DialogLookTest : public inprocess::InProcessDialogTest {
protected:
    // toolkitArgs: command-line options for the toolkit, such as "-fn" and a font.
    void build(const std::vector<std::string>& items,
               const std::vector<std::string>& toolkitArgs = {}) {
        stand_in::vector.clear();
        stand_in::doStepLines.clear();
        buildDialogs(items, toolkitArgs);
    }

    // Raises a top-level window (without a window manager all sit at 0,0) and saves its
    // picture; a window that reaches past the screen cannot be read back, and is not.
    void screenshot(Widget shell, const std::string& what) {
        if (!insideScreen(shell))
            return;
        XRaiseWindow(connection, XtWindow(shell));
        settle();
        xvfb::saveTestScreenshot(connection, XtWindow(shell), what);
    }

    static Widget panelOf(Widget shell) { return XtNameToWidget(shell, "ButtonHolder"); }

    void confirmALongPlan();
    void showFullTransferRows();
};

// Each field row of a group: its label and its value widget (the text field, the hidden
// entry or the option menu).
struct Row {
    Widget label;
    Widget value;
};

std::vector<Row> rowsOf(Widget group) {
    std::vector<Row> rows;
    for (Widget form : childrenOf(group)) {
        std::vector<Widget> kids = childrenOf(form);
        Row row{XtNameToWidget(form, "Label"), nullptr};
        for (Widget kid : kids) {
            if (kid != row.label && XtIsManaged(kid))
                row.value = kid;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(DialogLookTest, LongLabelsLeaveBothDialogsOnTheScreen) {
    build(kLongLabelItems);
    if (HasFatalFailure() || IsSkipped())
        return;

    for (Widget shell : {top, Pop})
        expectWindowOnScreen(shell);
    // Every row keeps its label left of its value, and its value on the screen.
    Widget mainRows = XtNameToWidget(panelOf(top), "OuterGroup.InsertGroup.VerticalGroup");
    Widget optionRows = XtNameToWidget(panelOf(Pop), "OuterGroup.InsertGroup.Border.VerticalGroup");
    for (Widget group : {mainRows, optionRows}) {
        ASSERT_NE(group, nullptr);
        for (const Row& row : rowsOf(group)) {
            SCOPED_TRACE(XtName(row.value));
            EXPECT_TRUE(insideScreen(row.value));
            EXPECT_LE(onScreen(row.label).right(), onScreen(row.value).x);
        }
    }
    // The toggle's label is held to the same bounds.
    EXPECT_TRUE(insideScreen(start_options.options[0].toggle));
    screenshot(top, "main");
    screenshot(Pop, "options");
}

// A choice of 120 characters (with labels of 88 and values of 150) in both dialogs: every window
// the dialog opens, and every button on it, stays on the screen. The menus show the choices cut in
// the middle, so choices that differ only at their ends stay apart; Install sends the whole choice.
TEST_F(DialogLookTest, LongChoicesLabelsAndValuesLeaveEveryWindowOnTheScreen) {
    build(kLongChoiceItems);
    if (HasFatalFailure() || IsSkipped())
        return;
    ChoiceField* kind = static_cast<ChoiceField*>(general.entries[2].detail);
    ChoiceField* database = static_cast<ChoiceField*>(locations.entries[1].detail);

    for (Widget shell : {top, Pop})
        expectWindowOnScreen(shell);
    for (ChoiceField* choice : {kind, database}) {
        SCOPED_TRACE(choice->name);
        Widget shown = XmOptionButtonGadget(choice->option_menu);
        EXPECT_TRUE(insideScreen(choice->option_menu));
        EXPECT_TRUE(insideScreen(shown));
        EXPECT_EQ(labelOf(shown), labelOf(choice->buttons[choice->current_index]));
        std::vector<std::string> labels;
        for (int i = 0; i < choice->choice_count; ++i) {
            EXPECT_STREQ(XtName(choice->buttons[i]), choice->choices[i]);
            labels.push_back(labelOf(choice->buttons[i]));
        }
        EXPECT_NE(labels[0], labels[1]);
        for (const std::string& label : labels) {
            EXPECT_LT(label.size(), 40u) << label;
            EXPECT_NE(label.find("..."), std::string::npos) << label;
        }
    }
    // The value column stays left of the screen's middle: the fields start where they did.
    EXPECT_LT(onScreen(database->option_menu).x, WidthOfScreen(XtScreen(top)) / 2);
    screenshot(top, "main");
    screenshot(Pop, "options");

    // The help dialogs of both windows.
    for (Widget panel : {panelOf(Pop), panelOf(top)}) {
        Widget help = childNamed(panel, "Help...");
        ASSERT_NE(help, nullptr);
        click(help);
        ASSERT_TRUE(pumpUntil(
            [&] { return help->core.num_popups == 1 && viewable(help->core.popup_list[0]); }, 30));
        Widget shell = help->core.popup_list[0];
        expectWindowOnScreen(shell);
        screenshot(shell, std::string(XtName(XtParent(panel))) + "-help");
        click(XmMessageBoxGetChild(childrenOf(shell).at(0), XmDIALOG_OK_BUTTON));
        ASSERT_TRUE(pumpUntil([&] { return !viewable(shell); }));
        if (panel == panelOf(Pop)) {
            ASSERT_TRUE(setOptions());
        }
    }

    // The confirmation of a plan into the long choice, and the status dialog of its run.
    stand_in::plan = "Unless you cancel, the following operations will be executed:\n Host vm:\n"
                     "    Push package FILE1 into " +
                     kLongChoiceB + "\n";
    stand_in::doStepLines = {"Unpacking FILE1.PKT in " + kLongChoiceB + " ", ".", ".",
                             "\nThe " + kLongLabel + " (" + kLongChoiceB + ") is installed.\n"};
    click(XtNameToWidget(panelOf(top), "Install"));
    ASSERT_TRUE(pumpUntil([] { return viewable(confirm_dialog); }));
    EXPECT_EQ(stand_in::vector.at(3), "kind=" + kLongChoiceA);
    EXPECT_EQ(stand_in::vector.at(5), "DB=" + kLongChoiceB);
    Widget confirmation = confirm_dialog;
    expectWindowOnScreen(shellOf(confirmation));
    screenshot(shellOf(confirmation), "confirmation");
    click(XmMessageBoxGetChild(confirmation, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return status_dialog && !installation_running(); }));
    Widget status = status_dialog;
    settle();
    expectWindowOnScreen(shellOf(status));
    screenshot(shellOf(status), "status");
    EXPECT_TRUE(closeStatus(status));
}

// Nothing of the text needs horizontal scrolling: a horizontal scroll bar, if there is one,
// has nothing to scroll, and the last character of every line, brought into view vertically
// only, lies inside the text area.
void expectNoHorizontalScrolling(Widget text) {
    Widget bar = nullptr;
    XtVaGetValues(XtParent(text), XmNhorizontalScrollBar, &bar, nullptr);
    if (bar && XtIsManaged(bar)) {
        int minimum = 0, maximum = 0, slider = 0;
        XtVaGetValues(bar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize, &slider,
                      nullptr);
        EXPECT_EQ(slider, maximum - minimum) << "the horizontal scroll bar has room to scroll";
    }
    char* value = XmTextGetString(text);
    std::string plan = value;
    XtFree(value);
    Dimension width = 0;
    XtVaGetValues(text, XmNwidth, &width, nullptr);
    int cut = 0;
    for (std::size_t start = 0; start < plan.size();) {
        std::size_t end = plan.find('\n', start);
        if (end == std::string::npos)
            end = plan.size();
        if (end > start) {
            XmTextSetTopCharacter(text, static_cast<XmTextPosition>(start));
            Position x = 0, y = 0;
            bool shown = XmTextPosToXY(text, static_cast<XmTextPosition>(end), &x, &y);
            if (!shown || x > static_cast<Position>(width)) {
                if (++cut <= 3)
                    ADD_FAILURE() << "cut at the right edge (" << x << " of " << width
                                  << " pixels): " << plan.substr(start, end - start);
            }
        }
        start = end + 1;
    }
    EXPECT_EQ(cut, 0) << "lines cut at the right edge";
    XmTextSetTopCharacter(text, 0);
}

// Install with a plan of 60 operations, one of them on a location of 150 characters, after a
// failure whose reason is longer than a line: the confirmation, its buttons and the whole plan
// in a text that scrolls only up and down, all on the screen.
void DialogLookTest::confirmALongPlan() {
    std::string plan =
        " Host nosuchhost-typo:\n"
        "  Trusted host access from KZN server denied: check host name, /.rhosts, etc.\n"
        "  Reason: the host name `nosuchhost-typo' cannot be looked up: Temporary failure in "
        "name resolution\n\n"
        "Unless you cancel, the following operations will be executed:\n";
    std::string location = "/tmp/" + std::string(145, 'l');
    for (int i = 0; i < 60; ++i) {
        plan += " Host vm:\n    Push package FILE" + std::to_string(i) + " into " +
                (i == 30 ? location : "/usr/local/kestal/bin") + "\n";
    }
    stand_in::plan = plan;
    ASSERT_TRUE(setOptions());
    click(XtNameToWidget(panelOf(top), "Install"));
    ASSERT_TRUE(pumpUntil([] { return viewable(confirm_dialog); }));
    settle();
    Widget shell = shellOf(confirm_dialog);
    screenshot(shell, "confirmation");

    EXPECT_TRUE(insideScreen(shell));
    for (unsigned char which : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON}) {
        Widget button = XmMessageBoxGetChild(confirm_dialog, which);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(viewable(button));
        EXPECT_TRUE(insideScreen(button));
    }
    // The whole plan, read-only, in a scrolled text inside the dialog.
    Widget text = XtNameToWidget(confirm_dialog, "*PlanText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(XmIsText(text));
    EXPECT_TRUE(XmIsScrolledWindow(XtParent(text)));
    EXPECT_TRUE(insideScreen(XtParent(text)));
    char* value = XmTextGetString(text);
    EXPECT_EQ(std::string(value), plan);
    XtFree(value);
    EXPECT_FALSE(XmTextGetEditable(text));
    expectNoHorizontalScrolling(text);

    click(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_CANCEL_BUTTON));
    EXPECT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
}

TEST_F(DialogLookTest, ALongPlanScrollsInsideAConfirmationThatFitsTheScreen) {
    build(kItems);
    if (HasFatalFailure() || IsSkipped())
        return;
    confirmALongPlan();
}

// 80 columns of a 14-pixel-wide font would not leave the dialog on the screen: the text area
// gives up columns (and rows) until it does.
TEST_F(DialogLookTest, WithALargeFontThePlansAreaShrinksToTheScreen) {
    build(kItems, {"-fn", "lucidasanstypewriter-24"});
    if (HasFatalFailure() || IsSkipped())
        return;
    confirmALongPlan();
}

// A transfer as the engine shows it on the status channel: four full rows of progress marks
// and the first mark of a fifth; the second row holds a polling dot, the third two.
std::vector<std::string> transferLines() {
    std::vector<std::string> lines = {"Unpacking FILE1.PKT in /opt/k/bin "};
    int explained = 0;
    ProgressMarks marks([&](const char* text) { lines.push_back(text); }, &explained);
    for (int mark = 1; mark <= 201; ++mark) {
        marks.mark();
        if (mark == 60 || mark == 120 || mark == 121)
            lines.push_back(".");
    }
    lines.push_back(".");
    lines.push_back(" completed.\n");
    return lines;
}

// Every row of marks that ends with its size label stands on one line of the transcript, the
// label inside the text area.
void expectRowsOnOneLine(Widget text) {
    char* value = XmTextGetString(text);
    std::string transcript = value;
    XtFree(value);
    Dimension width = 0;
    XtVaGetValues(text, XmNwidth, &width, nullptr);
    int rows = 0;
    for (std::size_t label = transcript.find("(25Mb)"); label != std::string::npos;
         label = transcript.find("(25Mb)", label + 1)) {
        ++rows;
        std::size_t start = transcript.rfind('\n', label) + 1;
        std::size_t end = label + std::strlen("(25Mb)");
        std::string row = transcript.substr(start, end - start);
        SCOPED_TRACE(row);
        XmTextSetTopCharacter(text, static_cast<XmTextPosition>(start));
        Position x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(XmTextPosToXY(text, static_cast<XmTextPosition>(start), &x0, &y0));
        ASSERT_TRUE(XmTextPosToXY(text, static_cast<XmTextPosition>(end), &x1, &y1));
        EXPECT_EQ(y1, y0) << "the row breaks before its end";
        EXPECT_LE(x1, static_cast<Position>(width)) << "the label reaches past the text area";
    }
    EXPECT_EQ(rows, 4);
    XmTextShowPosition(text, XmTextGetLastPosition(text));
}

void DialogLookTest::showFullTransferRows() {
    stand_in::doStepLines = transferLines();
    ASSERT_TRUE(setOptions());
    click(XtNameToWidget(panelOf(top), "Install"));
    ASSERT_TRUE(pumpUntil([] { return viewable(confirm_dialog); }));
    click(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(pumpUntil([] { return status_dialog && !installation_running(); }));
    Widget status = status_dialog;
    settle();
    expectWindowOnScreen(shellOf(status));
    screenshot(shellOf(status), "status");
    expectRowsOnOneLine(status_text);
    EXPECT_TRUE(closeStatus(status));
}

TEST_F(DialogLookTest, FullRowsOfTransferMarksFitTheStatusDialog) {
    build(kItems);
    if (HasFatalFailure() || IsSkipped())
        return;
    showFullTransferRows();
}

// 60 columns of a bold font of 24 pixels are wider than its rows need (and than the screen).
TEST_F(DialogLookTest, FullRowsOfTransferMarksFitTheStatusDialogInALargeBoldFont) {
    build(kItems, {"-fn", "-*-lucida-bold-r-normal-sans-24-*-*-*-p-*-iso8859-1"});
    if (HasFatalFailure() || IsSkipped())
        return;
    showFullTransferRows();
}

TEST_F(DialogLookTest, AnIndependentToggleShowsACheckMarkWhenSet) {
    build(kItems);
    if (HasFatalFailure() || IsSkipped())
        return;
    Widget toggle = start_options.options[0].toggle;
    unsigned char indicatorOn = 0, indicatorType = 0;
    XtVaGetValues(toggle, XmNindicatorOn, &indicatorOn, XmNindicatorType, &indicatorType, nullptr);
    EXPECT_EQ(indicatorOn, XmINDICATOR_CHECK_BOX);
    EXPECT_EQ(indicatorType, XmN_OF_MANY);

    // The indicator's square, left of the label and inside the focus highlight that the click
    // draws: the check mark adds dark pixels.
    XRaiseWindow(connection, XtWindow(Pop));
    settle();
    Dimension height = 0, highlight = 0;
    XtVaGetValues(toggle, XmNheight, &height, XmNhighlightThickness, &highlight, nullptr);
    auto indicator = [&] {
        return xvfb::grab(connection, XtWindow(toggle), highlight, highlight, 24 - highlight,
                          height - 2 * highlight);
    };
    ASSERT_TRUE(XmToggleButtonGetState(toggle));
    xvfb::Pixels set = indicator();
    screenshot(Pop, "set");
    click(toggle);
    ASSERT_TRUE(pumpUntil([] { return start_options.options[0].current_state == 0; }));
    settle();
    xvfb::Pixels unset = indicator();
    screenshot(Pop, "unset");
    EXPECT_GE(darkPixels(set) - darkPixels(unset), 10)
        << "set: " << darkPixels(set) << " dark pixels, unset: " << darkPixels(unset);
}

// The options dialog's menu of databases (locations' third row), by the item that makes it.
class DialogLookChoiceTest : public DialogLookTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(DialogLookChoiceTest, AChoiceLinesUpWithTheTextFieldsAboveIt) {
    std::vector<std::string> items = kItems;
    items[5] = GetParam();
    build(items);
    if (HasFatalFailure() || IsSkipped())
        return;
    ChoiceField* database = static_cast<ChoiceField*>(locations.entries[2].detail);
    Widget binaries = static_cast<EntryField*>(locations.entries[0].detail)->widget;
    Widget shown = XmOptionButtonGadget(database->option_menu); // the choice the menu shows
    ScreenRect field = onScreen(binaries);
    ScreenRect choice = onScreen(shown);
    ScreenRect menu = onScreen(database->option_menu);
    EXPECT_NEAR(choice.x, field.x, 1) << "choice " << choice << ", field " << field;
    EXPECT_NEAR(menu.height, field.height, 1) << "menu " << menu << ", field " << field;
    EXPECT_NEAR(choice.height, field.height, 1) << "choice " << choice << ", field " << field;
    // So do the rows: each as high as the one above.
    EXPECT_NEAR(onScreen(XtParent(database->option_menu)).height,
                onScreen(XtParent(binaries)).height, 1);
    screenshot(Pop, "options");
}

// Also when the choice it shows is empty (a location given as empty on the command line).
INSTANTIATE_TEST_SUITE_P(Menus, DialogLookChoiceTest,
                         ::testing::Values("-LDB:Database:/db/a,/db/b:0:",
                                           "-LDB:Database:,/db/a:0:"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.param[std::strlen("-LDB:Database:")] == ','
                                        ? std::string("EmptyChoiceShown")
                                        : std::string("PathShown");
                         });

TEST_F(DialogLookTest, EachTopLevelWindowHasItsOwnTitle) {
    build(kItems);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_EQ(windowTitle(top), "Install Kestal Server");
    EXPECT_EQ(windowTitle(Pop), "Install Kestal Server: Options");
}

} // namespace
