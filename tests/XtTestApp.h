// tests/XtTestApp.h: an X toolkit application for tests, on the test process's Xvfb server
// (XvfbDisplay.h). The application context and the display connection are opened once per
// test process and kept to its end (Motif keeps per-display state that it never gives back
// when a display is closed); each XtTestApp has its own application shell, destroyed with the
// object. Events are processed only when the test asks (settle, pumpUntil), so a test decides
// exactly what has happened.
//
//     SVRINST_REQUIRE_X();
//     XtTestApp app;                          // optional resource lines, as fallback resources
//     Widget panel = XtVaCreateManagedWidget("ButtonHolder", ..., app.shell, nullptr);
//     app.realize();                          // mapped, exposed and drawn
//     xvfb::saveTestScreenshot(app.display, XtWindow(app.shell));
#ifndef TESTS_XTTESTAPP_H
#define TESTS_XTTESTAPP_H

#include "XvfbDisplay.h" // first: it brings GoogleTest in ahead of the X headers

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <chrono>
#include <functional>
#include <poll.h>

class XtTestApp {
public:
    /// The application class of the shared connection, as the installer's.
    static constexpr const char* appClass = "Install";

    /// A new application shell on the shared connection (opened on first use); display is null
    /// when the connection failed. resourceLines ("*fontList: fixed", null-terminated) are put
    /// into the display's resource database first, for widgets created afterwards.
    explicit XtTestApp(const char* const* resourceLines = nullptr) {
        Connection& c = connection();
        app = c.app;
        display = c.display;
        if (!display)
            return;
        for (const char* const* line = resourceLines; line && *line; ++line) {
            XrmDatabase db = XtDatabase(display);
            XrmPutLineResource(&db, *line);
        }
        Arg args[2];
        Cardinal n = 0;
        XtSetArg(args[n], XtNx, 0);
        ++n;
        XtSetArg(args[n], XtNy, 0);
        ++n;
        shell = XtAppCreateShell("svrinst_test", appClass, applicationShellWidgetClass, display,
                                 args, n);
    }

    ~XtTestApp() {
        if (shell)
            XtDestroyWidget(shell);
        if (display)
            settle();
    }

    XtTestApp(const XtTestApp&) = delete;
    XtTestApp& operator=(const XtTestApp&) = delete;

    /// Processes whatever is pending, timers included, without waiting for more.
    void processPending() {
        while (XtAppPending(app))
            XtAppProcessEvent(app, XtIMAll);
    }

    /// Processes every event the server has sent in answer to what was requested so far, until
    /// none is left.
    void settle() {
        for (int rounds = 0; rounds < 100; ++rounds) {
            XSync(display, False);
            if (!XtAppPending(app))
                return;
            processPending();
        }
    }

    /// Processes events and timers until done() holds; false when it did not within the
    /// deadline (a guard against hanging, not a measure of speed).
    bool pumpUntil(const std::function<bool()>& done, int seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            XFlush(display);
            if (XtAppPending(app)) {
                XtAppProcessEvent(app, XtIMAll);
                continue;
            }
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 10);
        }
        return true;
    }

    /// Realizes the shell, waits until its window is viewable and processes the exposures.
    bool realize() {
        XtRealizeWidget(shell);
        bool viewable = pumpUntil([this] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, XtWindow(shell), &attributes) &&
                   attributes.map_state == IsViewable;
        });
        settle();
        return viewable;
    }

    XtAppContext app = nullptr;
    Display* display = nullptr;
    Widget shell = nullptr;

private:
    struct Connection {
        XtAppContext app = nullptr;
        Display* display = nullptr;
    };
    static Connection& connection() {
        static Connection c = [] {
            Connection opened;
            XtToolkitInitialize();
            opened.app = XtCreateApplicationContext();
            int argc = 1;
            char name[] = "svrinst_test";
            char* argv[] = {name, nullptr};
            opened.display = XtOpenDisplay(opened.app, xvfb::XvfbDisplay::shared().name().c_str(),
                                           name, appClass, nullptr, 0, &argc, argv);
            return opened;
        }();
        return c;
    }
};

/// A widget's geometry as the toolkit reports it (XtGetValues).
struct WidgetGeometry {
    int x, y, width, height, borderWidth;
    bool operator==(const WidgetGeometry& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height &&
               borderWidth == o.borderWidth;
    }
};

inline WidgetGeometry geometryOf(Widget w) {
    Position x = 0, y = 0;
    Dimension width = 0, height = 0, border = 0;
    XtVaGetValues(w, XtNx, &x, XtNy, &y, XtNwidth, &width, XtNheight, &height, XtNborderWidth,
                  &border, nullptr);
    return WidgetGeometry{x, y, width, height, border};
}

inline std::ostream& operator<<(std::ostream& out, const WidgetGeometry& g) {
    return out << "(" << g.x << "," << g.y << " " << g.width << "x" << g.height << " b"
               << g.borderWidth << ")";
}

#endif
