// bench/dialog_bench.cpp: an installation through the dialog against the same installation
// without it. The media is the sample media with its binaries package replaced by a generated
// one of about 64 MB (4096 files of 16 KiB, packed with fppack). Without the dialog the driver's
// entry points run one after the other (check, do, goodbye); through the dialog the check runs
// from Install and the do step on the worker thread while the toolkit's main loop runs, as in
// the program. Each round installs into fresh directories; the ratio of the medians is printed.
// Goal: within 1.1x.
//
// Needs Xvfb; run from the build tree after building the project (fppack, the install bundle).
#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"
#include "tests/server/ArgVector.h"

#include <Xm/MessageB.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
const std::string kBuild = SVRINST_BINARY_DIR;
const int kRounds = 3;
const char* const kTypes[] = {"BIN", "LIB", "ZEVDB", "MAN", "APPD", "CAT"};

bool sh(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

int quiet(const char*) {
    return 0;
}

// Starts Xvfb on a free display (it writes the number itself); returns ":N" or "".
std::string startXvfb() {
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1024x768x24", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// The scratch media: the sample media with a 64 MB binaries package.
bool makeMedia(const std::string& root) {
    std::string media = root + "/media", src = root + "/src";
    if (!sh("cp -a '" + kBuild + "/media/sample' '" + media + "' && mkdir -p '" + src +
            "' && cp -a '" + kSource + "/media/sample/package-src/FILE1/.' '" + src + "'"))
        return false;
    std::mt19937 random(42);
    std::vector<char> block(16384);
    for (int d = 0; d < 64; ++d) {
        std::string dir = src + "/data/d" + std::to_string(d);
        sh("mkdir -p '" + dir + "'");
        for (int f = 0; f < 64; ++f) {
            for (char& b : block)
                b = static_cast<char>(random());
            std::ofstream(dir + "/f" + std::to_string(f), std::ios::binary)
                .write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    return sh("'" + kBuild + "/tools/fppack' -o '" + media + "/FILE1.PKT' '" + src + "'");
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string hostName() {
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    return host;
}

// Without the dialog: the driver's entry points in a row.
double installWithoutDialog(const std::string& target) {
    std::vector<std::string> words = {"Kestal KAP Server Install", "ZEV_NAME=" + hostName(),
                                      "RN=kestal-region", "CreatePaths=TRUE"};
    for (const char* type : kTypes) {
        if (std::string(type) != "ZEVDB")
            words.push_back(std::string(type) + "=" + target + "/" + type);
    }
    ArgVector argv(words);
    auto start = std::chrono::steady_clock::now();
    char* plan = nullptr;
    gui_zev_install_check(argv.count(), argv.argv(), &plan);
    std::free(plan);
    const char* closing = nullptr;
    gui_zev_install_doit(&closing);
    gui_zev_goodbye();
    return seconds(start);
}

// Through the dialog: the fields point at target, Install, Continue, the main loop until the
// worker has ended.
double installThroughDialog(const std::string& target) {
    for (int i = 0; i < locations.count; ++i) {
        auto* field = static_cast<EntryField*>(locations.entries[i].detail);
        if (locations.entries[i].kind == FIELD_TEXT)
            XtVaSetValues(field->widget, XmNvalue, (target + "/" + field->name).c_str(), nullptr);
    }
    auto start = std::chrono::steady_clock::now();
    do_install();
    XtCallCallbacks(confirm_dialog, XmNokCallback, nullptr);
    while (installation_running())
        XtAppProcessEvent(app_context, XtIMAll);
    double elapsed = seconds(start);
    XtCallCallbacks(status_dialog, XmNokCallback, nullptr);
    return elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    std::string display = startXvfb();
    if (display.empty()) {
        std::fprintf(stderr, "dialog_bench: Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    char pattern[] = "/tmp/dialog-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string root = pattern;
    if (!makeMedia(root)) {
        std::fprintf(stderr, "dialog_bench: could not make the media (build fppack first)\n");
        return 1;
    }

    // The dialog's items from a seed file; ZEVDB (a choice of fixed paths) stays out of it and
    // out of the driver's vector: the command line gives it its one location.
    {
        std::ofstream seed(root + "/items");
        seed << "-GZEV_NAME:Server host name:" << hostName() << ":\n"
             << "-GRN:Region name:kestal-region:\n";
        for (const char* type : kTypes) {
            if (std::string(type) != "ZEVDB")
                seed << "-L" << type << ":" << type << ":/unset:\n";
        }
        seed << "-SCreatePaths:Create directories if missing:1:1\n"
             << "-f" << root << "/status\n";
    }
    openDebugLogAt((root + "/log").c_str());
    initialiseRuntime();
    std::vector<std::string> args = {"svrinst_gui",
                                     "-Z",
                                     kSource + "/config/linux.cfg",
                                     "-Z",
                                     root + "/media/KRX.cfg",
                                     "-c",
                                     root + "/media",
                                     "-A",
                                     root + "/items",
                                     "ZEVDB=" + root + "/zevdb"};
    ArgVector argv(args);
    int argc = argv.count();
    pick_off_X_args(&argc, argv.argv());
    int count = 0;
    char** items = prepareServerInstall(argc, argv.argv(), &count);
    build_server_dialogs(count, items);
    set_status_callback(quiet);

    // A first installation puts the database in its one place (both ways find it installed
    // from then on) and warms the caches.
    installWithoutDialog(root + "/warm-up");

    std::vector<double> without, through;
    for (int round = 0; round < kRounds; ++round) {
        std::string base = root + "/round" + std::to_string(round);
        without.push_back(installWithoutDialog(base + "-plain"));
        set_status_callback(quiet);
        through.push_back(installThroughDialog(base + "-dialog"));
        std::printf("round %d: without the dialog %.2f s, through the dialog %.2f s\n", round,
                    without.back(), through.back());
        std::fflush(stdout);
    }
    std::printf("installation of a 64 MB package: through the dialog / without it = %.3f "
                "(goal: within 1.1)\n",
                median(through) / median(without));
    sh("rm -rf '" + root + "'");
    return 0;
}
