// tests/gui/ToolkitPump.h: the dialog's toolkit run in process by a test, as its main loop
// would run it, until a condition holds or everything the server sent is processed.
#ifndef TESTS_GUI_TOOLKITPUMP_H
#define TESTS_GUI_TOOLKITPUMP_H

#include <X11/Intrinsic.h>

#include <chrono>
#include <functional>

namespace toolkitpump {

/// Processes events, timers and work procedures of app until done() holds; false after the
/// deadline (a guard against hanging, not a measure of speed). A 20 ms timer keeps each pass
/// from blocking while nothing arrives.
inline bool until(XtAppContext app, const std::function<bool()>& done, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        bool fired = false;
        XtIntervalId guard = XtAppAddTimeOut(
            app, 20, [](XtPointer f, XtIntervalId*) { *static_cast<bool*>(f) = true; }, &fired);
        XtAppProcessEvent(app, XtIMAll);
        if (!fired)
            XtRemoveTimeOut(guard);
    }
    return true;
}

/// Processes everything the server has sent so far (at most 50 rounds of XSync).
inline void settle(XtAppContext app, Display* display) {
    for (int i = 0; i < 50; ++i) {
        XSync(display, False);
        if (!XtAppPending(app))
            return;
        while (XtAppPending(app))
            XtAppProcessEvent(app, XtIMAll);
    }
}

} // namespace toolkitpump

#endif
