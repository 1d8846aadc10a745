// tests/XtTestApp.h: an X toolkit application for tests, on the test process's Xvfb server
// (XvfbDisplay.h): its own application context, display connection and application shell,
// all destroyed with the object. Events are processed only when the test asks (settle,
// pumpUntil), so a test decides exactly what has happened.
//
//     SVRINST_REQUIRE_X();
//     XtTestApp app;                          // class "Install", optional fallback resources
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
    /// Opens the shared test server; display is null when that failed.
    explicit XtTestApp(const char* appClass = "Install", String* fallbackResources = nullptr) {
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        if (fallbackResources)
            XtAppSetFallbackResources(app, fallbackResources);
        int argc = 1;
        char name[] = "svrinst_test";
        char* argv[] = {name, nullptr};
        display = XtOpenDisplay(app, xvfb::XvfbDisplay::shared().name().c_str(), name, appClass,
                                nullptr, 0, &argc, argv);
        if (!display)
            return;
        Arg args[2];
        Cardinal n = 0;
        XtSetArg(args[n], XtNx, 0);
        ++n;
        XtSetArg(args[n], XtNy, 0);
        ++n;
        shell = XtAppCreateShell(name, appClass, applicationShellWidgetClass, display, args, n);
    }

    ~XtTestApp() {
        if (shell)
            XtDestroyWidget(shell);
        if (display)
            settle();
        // Closes the display too.
        XtDestroyApplicationContext(app);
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
