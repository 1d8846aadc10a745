// tests/gui/TwmWindowManager.h: the twm window manager on a test's display, and a window closed
// the way an administrator closes it there: twm's f.delete, bound here to the third mouse button
// on a window's title bar and driven by xdotool. f.delete sends WM_DELETE_WINDOW to a client
// that takes part in that protocol (as every toolkit shell does) and only rings the bell for
// any other, so a test never loses its own connection to it.
//
//     dialogwin::Twm twm(displayName);           // windows mapped now are framed, and later ones
//     ASSERT_TRUE(twm.ok()) << twm.error();
//     ASSERT_TRUE(twm.close(display, XtWindow(shell)));
//
// twm's configuration lives in a directory of its own under $TMPDIR (or /tmp), removed with
// the object; twm is stopped then (it gives the windows back to the root window where it
// had them) and dies with the test process in any case. Include after XvfbDisplay.h and
// DialogWindows.h; needs xdotool.
#ifndef TESTS_GUI_TWMWINDOWMANAGER_H
#define TESTS_GUI_TWMWINDOWMANAGER_H

#include "DialogWindows.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dialogwin {

class Twm {
public:
    /// Starts twm on the display (":37"). Windows are placed where their programs ask, or
    /// where twm likes without asking anyone; transient windows (dialogs) get title bars too.
    explicit Twm(const std::string& display) {
        std::string program = xvfb::findProgram("twm");
        if (program.empty()) {
            error_ = "twm is not installed (package twm)";
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/twm-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error_ = "no directory for twm's configuration";
            return;
        }
        dir_ = pattern;
        std::string config = dir_ + "/twmrc";
        FILE* out = std::fopen(config.c_str(), "w");
        if (!out) {
            error_ = "cannot write " + config;
            return;
        }
        std::fputs("NoGrabServer\n"
                   "RandomPlacement\n"
                   "UsePPosition \"on\"\n"
                   "DecorateTransients\n"
                   "Button3 = : title : f.delete\n",
                   out);
        std::fclose(out);

        pid_t parent = getpid();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2); // twm's warnings about fonts for other character sets
            execl(program.c_str(), "twm", "-display", display.c_str(), "-f", config.c_str(),
                  (char*)nullptr);
            _exit(127);
        }
        if (pid_ < 0)
            error_ = "fork failed";
    }

    ~Twm() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    Twm(const Twm&) = delete;
    Twm& operator=(const Twm&) = delete;

    /// Whether twm was started and still runs.
    bool ok() {
        if (pid_ <= 0)
            return false;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "twm ended";
            return false;
        }
        return true;
    }
    const std::string& error() const { return error_; }

    /// The frame twm put around the top-level window client (a child of the root window that
    /// holds it), once twm has framed it and the frame is viewable; 0 after the deadline.
    Window frameOf(Display* d, Window client, int seconds = 600) {
        Window frame = 0;
        waitFor(
            [&] {
                frame = topAncestor(d, client);
                return frame && frame != client && viewable(d, frame);
            },
            seconds);
        return frame != client && viewable(d, frame) ? frame : 0;
    }

    /// Closes client with twm's f.delete: the third button pressed and released on the
    /// middle of its title bar (between the iconify and the resize buttons). False when twm
    /// did not frame the window or gave it no title bar.
    bool close(Display* d, const std::string& display, Window client) {
        Window frame = frameOf(d, client);
        Window title = frame ? titleBar(d, frame, client) : 0;
        if (!title)
            return false;
        XWindowAttributes a{};
        XGetWindowAttributes(d, title, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, title, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y,
                              &child);
        run(display,
            "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 3");
        XSync(d, False);
        return true;
    }

private:
    // The parent of w and the root window in *parent and *root; false when w is gone.
    static bool parentOf(Display* d, Window w, Window* parent, Window* root) {
        Window* kids = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, root, parent, &kids, &count))
            return false;
        if (kids)
            XFree(kids);
        return true;
    }

    // The ancestor of w that is a child of the root window (w itself when it is one); 0 when w
    // is gone.
    static Window topAncestor(Display* d, Window w) {
        for (;;) {
            Window root = 0, parent = 0;
            if (!parentOf(d, w, &parent, &root))
                return 0;
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
    }

    // twm's title bar: the frame's child above the client's window.
    static Window titleBar(Display* d, Window frame, Window client) {
        Window holder = client;
        for (Window up = client; up && up != frame;) {
            holder = up;
            Window root = 0;
            if (!parentOf(d, holder, &up, &root))
                return 0;
        }
        XWindowAttributes clientAt{};
        XGetWindowAttributes(d, holder, &clientAt);
        for (Window kid : children(d, frame)) {
            XWindowAttributes a{};
            if (kid != holder && XGetWindowAttributes(d, kid, &a) && a.map_state == IsViewable &&
                a.y < clientAt.y && a.width > 40)
                return kid;
        }
        return 0;
    }

    pid_t pid_ = -1;
    std::string dir_;
    std::string error_;
};

} // namespace dialogwin

#endif
