// tests/gui/DialogWindows.h: the installer's windows seen from another client of its display,
// and real input to them (xdotool, through the XTEST extension), for tests that run the real
// svrinst_gui program.
//
// Without a window manager every top-level window sits at 0,0 and nothing gives it the
// keyboard focus, so typing first focuses the window as a window manager would. Widgets are
// found by their place in the window tree, which follows the dialog's widget tree: the toolkit
// realizes a widget's children last first, each new window on top of its siblings, so the
// stacking order from the top lists them in creation order (gadgets have no window). Include
// after XvfbDisplay.h.
#ifndef TESTS_GUI_DIALOGWINDOWS_H
#define TESTS_GUI_DIALOGWINDOWS_H

#include "XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace dialogwin {

/// Opens a connection on which requests about windows that have just gone away (another
/// client's dialog closing while it is looked at) fail quietly instead of ending the test.
inline Display* openDisplay(const std::string& name) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(name.c_str());
}

/// Polls until done() holds; false after the deadline (a guard against hanging, not a measure
/// of speed: a whole installation under the sanitizers on a busy machine takes minutes).
inline bool waitFor(const std::function<bool()>& done, int seconds = 600) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// The children of w from the top of the stacking order down.
inline std::vector<Window> children(Display* d, Window w) {
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(d, w, &root, &parent, &kids, &count)) {
        out.assign(kids, kids + count); // bottom first
        XFree(kids);
    }
    return std::vector<Window>(out.rbegin(), out.rend());
}

inline bool viewable(Display* d, Window w) {
    XWindowAttributes a{};
    return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

/// A viewable top-level window whose WM_CLASS instance (when given) and WM_NAME (when given)
/// match; 0 when there is none.
inline Window topLevel(Display* d, const char* instance, const char* title = nullptr) {
    XSync(d, False);
    for (Window w : children(d, DefaultRootWindow(d))) {
        if (!viewable(d, w))
            continue;
        XClassHint hint{};
        bool instanceOk = !instance;
        if (instance && XGetClassHint(d, w, &hint) && hint.res_name) {
            instanceOk = hint.res_name && std::string(hint.res_name) == instance;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        bool titleOk = !title;
        char* name = nullptr;
        if (title && XFetchName(d, w, &name) && name) {
            titleOk = std::string(name) == title;
            XFree(name);
        }
        if (instanceOk && titleOk)
            return w;
    }
    return 0;
}

/// The main window (the application shell), the options dialog ("foo") and the message
/// dialogs ("KAP Install": the confirmation and the status dialog).
inline Window mainWindow(Display* d) {
    return topLevel(d, "svrinst_gui");
}
inline Window optionsWindow(Display* d) {
    return topLevel(d, "foo");
}
inline Window messageWindow(Display* d) {
    return topLevel(d, nullptr, "KAP Install");
}

/// The window at the given child indexes below w (a negative index counts from the last
/// child); 0 when the tree is not that deep.
inline Window descendant(Display* d, Window w, std::initializer_list<int> path) {
    for (int index : path) {
        std::vector<Window> kids = children(d, w);
        int i = index < 0 ? static_cast<int>(kids.size()) + index : index;
        if (i < 0 || i >= static_cast<int>(kids.size()))
            return 0;
        w = kids[i];
    }
    return w;
}

/// The ButtonHolder panel's buttons are its last children, in creation order: the main
/// dialog's five ("Install & Close", "Install", "Reset", "Cancel", "Help...") and the options
/// dialog's three ("Set", "Cancel", "Help...").
enum MainButton { INSTALL_CLOSE = -5, INSTALL = -4, RESET = -3, CANCEL = -2, HELP = -1 };
enum OptionsButton { SET = -3, OPTIONS_CANCEL = -2, OPTIONS_HELP = -1 };
inline Window panelButton(Display* d, Window shell, int fromEnd) {
    return descendant(d, shell, {0, fromEnd});
}
/// The value widget of the row-th location field of the options dialog: panel, "OuterGroup",
/// "InsertGroup", the first "Border", its "VerticalGroup", the row, the value after the label.
inline Window locationField(Display* d, Window options, int row) {
    return descendant(d, options, {0, 1, 0, 1, -1, row, 1});
}

inline int run(const std::string& display, const std::string& command) {
    std::string line = "DISPLAY=" + display + " " + command + " >/dev/null 2>&1";
    return std::system(line.c_str());
}

/// Where the pointer is, in root coordinates.
inline void pointer(Display* d, int& x, int& y) {
    Window root, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
}

/// Clicks the point x, y of the screen with the first button. (xdotool's --sync waits for a
/// motion, so it is left out when the pointer is there already.)
inline void clickAt(Display* d, const std::string& display, int x, int y) {
    int px = -1, py = -1;
    pointer(d, px, py);
    std::string move = px == x && py == y ? std::string()
                                          : "mousemove --sync " + std::to_string(x) + " " +
                                                std::to_string(y) + " ";
    run(display, "xdotool " + move + "click 1");
    XSync(d, False);
}

/// Clicks the middle of window w with the first button.
inline void click(Display* d, const std::string& display, Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    clickAt(d, display, x, y);
}

/// Gives the top-level window the keyboard focus, as a window manager would.
inline void focus(const std::string& display, Window shell) {
    run(display, "xdotool windowfocus --sync " + std::to_string(shell));
}

/// Keys (xdotool key names) to the focused window.
inline void keys(const std::string& display, const std::string& names) {
    run(display, "xdotool key " + names);
}

/// Replaces the text of a text field inside the top-level window shell.
inline void replaceText(Display* d, const std::string& display, Window shell, Window field,
                        const std::string& text) {
    focus(display, shell);
    click(d, display, field);
    keys(display, "End shift+Home BackSpace");
    run(display, "xdotool type -- '" + text + "'");
}

/// Sends WM_DELETE_WINDOW to a top-level window, as a window manager's close does.
inline void closeByWindowManager(Display* d, Window shell) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = shell;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, shell, False, NoEventMask, &e);
    XSync(d, False);
}

/// The text of the PRIMARY selection (STRING), read as a client; empty when nobody owns it.
inline std::string primarySelection(Display* d) {
    Window me = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(d, "SVRINST_TEST_SELECTION", False);
    XConvertSelection(d, XA_PRIMARY, XA_STRING, property, me, CurrentTime);
    std::string text;
    XEvent e;
    bool answered = waitFor([&] { return XCheckTypedWindowEvent(d, me, SelectionNotify, &e); });
    if (answered && e.xselection.property != 0) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, me, property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(d, me);
    return text;
}

} // namespace dialogwin

#endif
