// dialog_look_test.cpp: what the administrator sees of the installation dialog, measured on the
// test's Xvfb screen (1024x768): both windows and the confirmation stay on the screen whatever
// the index's labels or the plan's length, the toggles show their state, the fields line up,
// and each top-level window has its own title. The dialog is built in this process; the
// driver's check step is a stand-in that returns the plan a test sets.
#include "XvfbDisplay.h" // first: GoogleTest ahead of the X headers
#include "gui/DialogWindows.h"
#include "gui/ToolkitPump.h"

#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"

#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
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
} // namespace stand_in

int gui_zev_install_check(int, char**, char** text) {
    *text = strdup(stand_in::plan.c_str());
    return 1;
}

bool gui_zev_check_failed() {
    return false;
}

int gui_zev_install_doit(const char** text) {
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

bool viewable(Widget w) {
    XWindowAttributes a{};
    return w && XtIsRealized(w) &&
           XGetWindowAttributes(XtDisplayOfObject(w), XtWindowOfObject(w), &a) &&
           a.map_state == IsViewable;
}

std::vector<Widget> childrenOf(Widget w) {
    WidgetList list = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &list, XmNnumChildren, &count, nullptr);
    return std::vector<Widget>(list, list + count);
}

Widget shellOf(Widget w) {
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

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
class DialogLookTest : public ::testing::Test {
protected:
    // toolkitArgs: command-line options for the toolkit, such as "-fn" and a font.
    void build(const std::vector<std::string>& items,
               std::vector<std::string> toolkitArgs = std::vector<std::string>()) {
        SVRINST_REQUIRE_X(true);
        display = xvfb::XvfbDisplay::shared().name();
        setenv("DISPLAY", display.c_str(), 1);
        static bool runtime = (initialiseRuntime(), true); // threads, 64 KiB stacks
        (void)runtime;

        general = {0, nullptr};
        locations = {0, nullptr};
        start_options = {0, nullptr};
        label_width = 29;
        kill_server_dialog = 0;
        status_text = status_dialog = confirm_dialog = nullptr;

        char pattern[] = "/tmp/dialog-look-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;

        toolkitArgs.insert(toolkitArgs.begin(), "svrinst_gui");
        std::vector<char*> argv;
        for (std::string& a : toolkitArgs)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(toolkitArgs.size());
        pick_off_X_args(&argc, argv.data());
        ASSERT_NE(top, nullptr);

        itemStrings = {"svrinst_gui"};
        itemStrings.insert(itemStrings.end(), items.begin(), items.end());
        itemStrings.push_back("-f");
        itemStrings.push_back(dir + "/status");
        for (std::string& item : itemStrings)
            itemArgv.push_back(item.data());
        itemArgv.push_back(nullptr);
        build_server_dialogs(static_cast<int>(itemStrings.size()), itemArgv.data());
        ASSERT_TRUE(pumpUntil([] { return viewable(Pop) && viewable(top); }));
        connection = XtDisplay(top);
        settle();
    }

    void TearDown() override {
        if (!top)
            return;
        pumpUntil([] { return !installation_running(); });
        set_status_callback(default_status_callback);
        status_text = status_dialog = confirm_dialog = nullptr;
        XtDestroyWidget(top);
        settle();
        top = nullptr;
        Pop = nullptr;
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Runs the toolkit as its main loop would until done() holds.
    static bool pumpUntil(const std::function<bool()>& done, int seconds = 120) {
        return toolkitpump::until(app_context, done, seconds);
    }

    static void settle() { toolkitpump::settle(app_context, connection); }

    // Clicks the middle of a widget or gadget with real input.
    void click(Widget w) {
        settle();
        ScreenRect r = onScreen(w);
        dialogwin::clickAt(connection, display, r.x + r.width / 2, r.y + r.height / 2);
        settle();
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
    static std::vector<Widget> buttonsOf(Widget panel) {
        std::vector<Widget> buttons;
        for (Widget child : childrenOf(panel)) {
            if (XtIsManaged(child) && XmIsPushButton(child))
                buttons.push_back(child);
        }
        return buttons;
    }

    void confirmALongPlan();

    static inline Display* connection = nullptr;
    std::string display;
    std::string dir;
    std::vector<std::string> itemStrings;
    std::vector<char*> itemArgv;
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
    if (HasFatalFailure())
        return;

    for (Widget shell : {top, Pop}) {
        SCOPED_TRACE(XtName(shell));
        EXPECT_TRUE(insideScreen(shell));
        std::vector<Widget> buttons = buttonsOf(panelOf(shell));
        ASSERT_FALSE(buttons.empty());
        for (Widget button : buttons)
            EXPECT_TRUE(insideScreen(button));
    }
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

// Install with a plan of 60 operations, one of them on a location of 150 characters: the
// confirmation, its buttons and the whole plan in a scrolled text, all on the screen.
void DialogLookTest::confirmALongPlan() {
    std::string plan = "Unless you cancel, the following operations will be executed:\n";
    std::string location = "/tmp/" + std::string(145, 'l');
    for (int i = 0; i < 60; ++i) {
        plan += " Host vm:\n    Push package FILE" + std::to_string(i) + " into " +
                (i == 30 ? location : "/usr/local/kestal/bin") + "\n";
    }
    stand_in::plan = plan;
    click(XtNameToWidget(panelOf(Pop), "Set"));
    ASSERT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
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

    click(XmMessageBoxGetChild(confirm_dialog, XmDIALOG_CANCEL_BUTTON));
    EXPECT_TRUE(pumpUntil([] { return XtIsSensitive(top); }));
}

TEST_F(DialogLookTest, ALongPlanScrollsInsideAConfirmationThatFitsTheScreen) {
    build(kItems);
    if (HasFatalFailure())
        return;
    confirmALongPlan();
}

// 80 columns of a 14-pixel-wide font would not leave the dialog on the screen: the text area
// gives up columns (and rows) until it does.
TEST_F(DialogLookTest, WithALargeFontThePlansAreaShrinksToTheScreen) {
    build(kItems, {"-fn", "lucidasanstypewriter-24"});
    if (HasFatalFailure())
        return;
    confirmALongPlan();
}

TEST_F(DialogLookTest, AnIndependentToggleShowsACheckMarkWhenSet) {
    build(kItems);
    if (HasFatalFailure())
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

TEST_F(DialogLookTest, AChoiceLinesUpWithTheTextFieldsAboveIt) {
    build(kItems);
    if (HasFatalFailure())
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

TEST_F(DialogLookTest, EachTopLevelWindowHasItsOwnTitle) {
    build(kItems);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(windowTitle(top), "Install Kestal Server");
    EXPECT_EQ(windowTitle(Pop), "Install Kestal Server: Options");
}

} // namespace
