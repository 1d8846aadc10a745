// tests/gui/InProcessDialog.h: both installation dialogs built in the test's own process, on
// the test's Xvfb server, and run by the test as the toolkit's main loop would run them. The
// test program supplies the driver's steps (gui_zev_install_check and the others), and drives
// the dialogs with real input. Include after XvfbDisplay.h.
#ifndef TESTS_GUI_INPROCESSDIALOG_H
#define TESTS_GUI_INPROCESSDIALOG_H

#include "XvfbDisplay.h"
#include "gui/DialogWindows.h"
#include "gui/ToolkitPump.h"
#include "server/ArgVector.h"

#include "install/Status.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace inprocess {

/// Whether a widget or gadget is on the screen (its window mapped and all its ancestors).
inline bool viewable(Widget w) {
    XWindowAttributes a{};
    return w && XtIsRealized(w) &&
           XGetWindowAttributes(XtDisplayOfObject(w), XtWindowOfObject(w), &a) &&
           a.map_state == IsViewable;
}

inline std::vector<Widget> childrenOf(Widget w) {
    WidgetList list = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &list, XmNnumChildren, &count, nullptr);
    // One by one: g++ 12 misreads the range constructor here in optimised builds
    // (-Wfree-nonheap-object).
    std::vector<Widget> children;
    children.reserve(count);
    for (Cardinal i = 0; i < count; ++i)
        children.push_back(list[i]);
    return children;
}

/// The shell that holds w.
inline Widget shellOf(Widget w) {
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

/// The direct child of parent with that name, or null (names such as "Help..." hold the path
/// separator, which XtNameToWidget would take apart).
inline Widget childNamed(Widget parent, const char* name) {
    for (Widget w : childrenOf(parent)) {
        if (std::strcmp(XtName(w), name) == 0)
            return w;
    }
    return nullptr;
}

/// The text of a compound string, its separators as line breaks; "" for none.
inline std::string textOf(XmString string) {
    if (!string)
        return "";
    XmString separator = XmStringSeparatorCreate();
    Arg args[4];
    XtSetArg(args[0], XmNincludeStatus, XmINSERT);
    XtSetArg(args[1], XmNpattern, "\n");
    XtSetArg(args[2], XmNpatternType, XmCHARSET_TEXT);
    XtSetArg(args[3], XmNsubstitute, separator);
    XmParseMapping lineBreak = XmParseMappingCreate(args, 4);
    XmStringFree(separator);
    char* text = static_cast<char*>(XmStringUnparse(string, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                    &lineBreak, 1, XmOUTPUT_ALL));
    XmParseMappingFree(lineBreak);
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

/// The text of a compound-string resource of w (its label unless told otherwise).
inline std::string labelOf(Widget w, const char* resource = XmNlabelString) {
    XmString string = nullptr;
    XtVaGetValues(w, resource, &string, nullptr);
    std::string text = textOf(string);
    XmStringFree(string);
    return text;
}

/// A test that builds the dialogs with buildDialogs; TearDown waits for a running installation
/// to end, then destroys the windows (the application context stays: the toolkit keeps it
/// reachable) and removes the test's directory.
class InProcessDialogTest : public ::testing::Test {
protected:
    /// Both dialogs from the item arguments, their status file in a directory of the test's
    /// own (statusFile), the toolkit started with toolkitArgs (such as "-fn" and a font);
    /// returns once both windows are on the screen. Each build starts from empty tables.
    void buildDialogs(const std::vector<std::string>& items,
                      const std::vector<std::string>& toolkitArgs = {}) {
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

        char pattern[] = "/tmp/in-process-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        statusFile = dir + "/status";

        std::vector<std::string> words = {"svrinst_gui"};
        words.insert(words.end(), toolkitArgs.begin(), toolkitArgs.end());
        ArgVector toolkit(words);
        int argc = toolkit.count();
        pick_off_X_args(&argc, toolkit.argv());
        ASSERT_NE(top, nullptr);

        words = {"svrinst_gui"};
        words.insert(words.end(), items.begin(), items.end());
        words.push_back("-f");
        words.push_back(statusFile);
        itemArgs = std::make_unique<ArgVector>(words);
        build_server_dialogs(itemArgs->count(), itemArgs->argv());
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

    /// Runs the toolkit as its main loop would (work procedures included) until done() holds.
    static bool pumpUntil(const std::function<bool()>& done, int seconds = 600) {
        return toolkitpump::until(app_context, done, seconds);
    }

    /// Everything the server has sent so far is processed.
    static void settle() { toolkitpump::settle(app_context, connection); }

    /// Clicks the middle of a widget or gadget with real input.
    void click(Widget w) {
        settle();
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        Position rootX = 0, rootY = 0;
        XtTranslateCoords(w, static_cast<Position>(width / 2), static_cast<Position>(height / 2),
                          &rootX, &rootY);
        dialogwin::clickAt(connection, display, rootX, rootY);
        settle();
    }

    /// The options dialog's "Set"; whether the main window became usable.
    bool setOptions() {
        Widget set = XtNameToWidget(Pop, "ButtonHolder.Set");
        EXPECT_NE(set, nullptr);
        if (!set)
            return false;
        click(set);
        return pumpUntil([] { return XtIsSensitive(top); });
    }

    /// OK of a finished status dialog; whether the dialog went.
    bool closeStatus(Widget dialog) {
        click(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
        return pumpUntil([] { return status_dialog == nullptr; });
    }

    static inline Display* connection = nullptr;
    std::string display; // the display's name
    std::string dir, statusFile;
    std::unique_ptr<ArgVector> itemArgs;
};

} // namespace inprocess

#endif
