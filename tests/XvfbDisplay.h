// tests/XvfbDisplay.h: a private X server for tests. XvfbDisplay starts Xvfb on a display
// number that Xvfb picks itself (-displayfd, so parallel test processes never collide), with
// no TCP listener, waits until it accepts connections, and stops it when destroyed; the server
// also dies with the test process. Screenshots of windows go to
// ${SVRINST_BINARY_DIR}/screenshots/<suite>.<test>[-<what>].png.
//
// Include it (or XtTestApp.h) before any X header. Use in a test (or a fixture's SetUp):
//     SVRINST_REQUIRE_X();                       // Xvfb and the fonts; SVRINST_REQUIRE_X(true)
//                                                // also needs xdotool
//     const std::string& name = xvfb::XvfbDisplay::shared().name();   // ":37"
// Under CI=true a missing prerequisite fails the test; elsewhere it skips it.
#ifndef TESTS_XVFBDISPLAY_H
#define TESTS_XVFBDISPLAY_H

// GoogleTest goes before any X header: X's None macro breaks it. Include this file first.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace xvfb {

inline std::string findProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

/// What the machine lacks for X tests, "; "-separated; empty when nothing. The fonts are the
/// 75 and 100 dpi bitmap fonts that the dialog's font names resolve to.
inline std::string missingPrerequisites(bool needXdotool = false) {
    std::string missing;
    auto add = [&missing](const std::string& what) {
        missing += (missing.empty() ? "" : "; ") + what;
    };
    if (findProgram("Xvfb").empty())
        add("Xvfb is not installed (package xvfb)");
    for (const char* dpi : {"75dpi", "100dpi"}) {
        std::string dir = std::string("/usr/share/fonts/X11/") + dpi + "/fonts.dir";
        if (access(dir.c_str(), R_OK) != 0)
            add(std::string("the ") + dpi + " fonts are not installed (package xfonts-" + dpi +
                ")");
    }
    if (needXdotool && findProgram("xdotool").empty())
        add("xdotool is not installed (package xdotool)");
    return missing;
}

/// Runs program with args and DISPLAY=display, without waiting for it.
class ChildProcess {
public:
    ChildProcess(const std::string& display, const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// True once the child has ended (does not block).
    bool finished() {
        if (pid_ <= 0 || exited_)
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return exited_;
    }
    /// The exit status once finished, -1 when it did not exit normally.
    int exitStatus() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

class XvfbDisplay {
public:
    /// Starts a server; ok() tells whether it runs, error() why not.
    XvfbDisplay() { start(); }
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    /// The display name, such as ":37".
    const std::string& name() const { return name_; }

    /// The server of this test process, started on first use and stopped at exit.
    static XvfbDisplay& shared() {
        static XvfbDisplay display;
        return display;
    }

private:
    void start() {
        std::string program = findProgram("Xvfb");
        if (program.empty()) {
            error_ = "Xvfb not found";
            return;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error_ = "pipe failed";
            return;
        }
        std::string fdText = std::to_string(fds[1]);
        pid_t parent = getpid();
        fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0) {
            error_ = "fork failed";
            close(fds[0]);
            close(fds[1]);
            return;
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            fcntl(fds[1], F_SETFD, 0); // Xvfb writes its display number here
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), "Xvfb", "-displayfd", fdText.c_str(), "-nolisten", "tcp",
                  "-screen", "0", "1024x768x24", "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        pid_ = pid;
        // The server writes "<number>\n" once it accepts connections.
        std::string number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            int ready = poll(&p, 1, 60000);
            if (ready <= 0)
                break;
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb did not start";
            stop();
            return;
        }
        name_ = ":" + number;
    }

    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

/// The directory the screenshots go to, created on demand.
inline std::string screenshotDir() {
    std::string dir = std::string(SVRINST_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    return dir;
}

/// A copy of a window's pixels as 0xRRGGBB values, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> rgb;
    unsigned long at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Pixels& o) const {
        return width == o.width && height == o.height && rgb == o.rgb;
    }
};

/// Reads the pixels of window (which must be viewable), or of part of it.
inline Pixels grab(Display* display, Window window, int x = 0, int y = 0, int width = 0,
                   int height = 0) {
    Pixels pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return pixels;
    if (width <= 0)
        width = attributes.width - x;
    if (height <= 0)
        height = attributes.height - y;
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.reserve(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col)
            pixels.rgb.push_back(XGetPixel(image, col, row) & 0xffffff);
    }
    XDestroyImage(image);
    return pixels;
}

/// Saves the window's pixels as a PNG (through ImageMagick; a PPM when it is missing) and
/// returns the file's path, or an empty string when nothing was written.
inline std::string saveScreenshot(Display* display, Window window, const std::string& name) {
    Pixels pixels = grab(display, window);
    if (pixels.width <= 0 || pixels.height <= 0)
        return std::string();
    std::string base = screenshotDir() + "/" + name;
    bool png = !findProgram("convert").empty();
    std::string path = base + (png ? ".png" : ".ppm");
    FILE* out = png ? popen(("convert ppm:- 'png:" + path + "'").c_str(), "w")
                    : std::fopen(path.c_str(), "wb");
    if (!out)
        return std::string();
    std::fprintf(out, "P6\n%d %d\n255\n", pixels.width, pixels.height);
    for (unsigned long p : pixels.rgb) {
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    int failed = png ? pclose(out) : std::fclose(out);
    return failed ? std::string() : path;
}

/// saveScreenshot named after the running test: <suite>.<test>[-<what>], '/' in
/// parameterised names replaced by '_'.
inline std::string saveTestScreenshot(Display* display, Window window,
                                      const std::string& what = std::string()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                            : std::string("screenshot");
    if (!what.empty())
        name += "-" + what;
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return saveScreenshot(display, window, name);
}

} // namespace xvfb

/// Fails (under CI) or skips the current test when X tests cannot run here; with true, xdotool
/// is needed too. Also fails when the server does not start.
#define SVRINST_REQUIRE_X(...)                                                                     \
    do {                                                                                           \
        std::string missing_ = ::xvfb::missingPrerequisites(__VA_ARGS__);                          \
        if (!missing_.empty()) {                                                                   \
            if (inCI())                                                                            \
                FAIL() << missing_;                                                                \
            GTEST_SKIP() << missing_;                                                              \
        }                                                                                          \
        ASSERT_TRUE(::xvfb::XvfbDisplay::shared().ok()) << ::xvfb::XvfbDisplay::shared().error();  \
    } while (0)

#endif
