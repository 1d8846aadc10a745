// bench/dialog_bench.cpp: an installation through the dialog against the same installation
// without it. The media is the sample media with its binaries package replaced by a generated
// one of about 64 MB (4096 files of 16 KiB, packed with fppack). Without the dialog the driver's
// entry points run one after the other (check, do, goodbye); through the dialog the check runs
// from Install and the do step on the worker thread while the toolkit's main loop runs, as in
// the program. Each round installs into fresh directories, the side that goes first changing
// from round to round; the ratio of the medians is printed with the load average.
// Goal: within 1.1x.
//
// Every run is checked, untimed: the check must have planned something and the do step must
// close with "Completed." (through the dialog: "Continue Install" must be offered and the run
// must not end with errors), and every file of the packages must be in its location with the
// very bytes packed. A run that fails a check ends the benchmark with the reason and exit
// status 1: a figure of runs that installed nothing means nothing.
//
// Needs Xvfb; run from the build tree after building the project (fppack, the install bundle).
#include "bench/TreeContents.h"
#include "bench/TurnFigures.h"
#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"
#include "tests/server/ArgVector.h"

#include <Xm/MessageB.h>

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
const int kRounds = 5;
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
    return secondsBetween(since, std::chrono::steady_clock::now());
}

// The packages' trees, each with the location (the type's name below an installation's
// target) it installs into. The database is installed once, by the warm-up.
struct Installed {
    const char* type;
    std::string tree;
};

std::vector<Installed> installedTrees(const std::string& root) {
    std::string sample = kSource + "/media/sample/package-src/FILE";
    return {{"BIN", root + "/src"},
            {"LIB", sample + "3"},
            {"MAN", sample + "5"},
            {"APPD", sample + "6"},
            {"CAT", sample + "7"}};
}

// What is wrong with the files an installation into target left: "" when every package's
// files are in their locations with their bytes.
std::string installedFault(const std::string& root, const std::string& target) {
    for (const Installed& i : installedTrees(root)) {
        std::string fault = treeContentFault(i.tree, target + "/" + i.type);
        if (!fault.empty())
            return fault;
    }
    return "";
}

// One run's seconds, or the reason it did not install.
struct Run {
    double seconds = 0;
    std::string fault;
};

std::string hostName() {
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    return host;
}

// Without the dialog: the driver's entry points in a row.
Run installWithoutDialog(const std::string& target) {
    std::vector<std::string> words = {"Kestal KAP Server Install", "ZEV_NAME=" + hostName(),
                                      "RN=kestal-region", "CreatePaths=TRUE"};
    for (const char* type : kTypes) {
        if (std::string(type) != "ZEVDB")
            words.push_back(std::string(type) + "=" + target + "/" + type);
    }
    ArgVector argv(words);
    Run run;
    auto start = std::chrono::steady_clock::now();
    char* plan = nullptr;
    gui_zev_install_check(argv.count(), argv.argv(), &plan);
    bool planned = !gui_zev_check_failed();
    const char* closing = nullptr;
    gui_zev_install_doit(&closing);
    gui_zev_goodbye();
    run.seconds = seconds(start);
    if (!planned)
        run.fault = std::string("the check planned nothing:\n") + (plan ? plan : "");
    else if (!closing || std::string(closing) != kClosingText)
        run.fault = std::string("the do step closed with \"") + (closing ? closing : "(nothing)") +
                    "\", not \"" + kClosingText + "\"";
    std::free(plan);
    return run;
}

// Through the dialog: the fields point at target, Install, Continue (when the confirmation
// offers it), the main loop until the worker has ended.
Run installThroughDialog(const std::string& target) {
    for (int i = 0; i < locations.count; ++i) {
        auto* field = static_cast<EntryField*>(locations.entries[i].detail);
        if (locations.entries[i].kind == FIELD_TEXT)
            XtVaSetValues(field->widget, XmNvalue, (target + "/" + field->name).c_str(), nullptr);
    }
    Run run;
    auto start = std::chrono::steady_clock::now();
    do_install();
    if (!confirmation_waiting()) {
        run.seconds = seconds(start);
        run.fault = "Install showed no confirmation";
        return run;
    }
    Widget proceed = XmMessageBoxGetChild(confirm_dialog, XmDIALOG_OK_BUTTON);
    if (!XtIsSensitive(proceed)) {
        run.seconds = seconds(start);
        run.fault = "the confirmation does not offer Continue Install";
        XtCallCallbacks(confirm_dialog, XmNcancelCallback, nullptr);
        return run;
    }
    XtCallCallbacks(confirm_dialog, XmNokCallback, nullptr);
    while (installation_running())
        XtAppProcessEvent(app_context, XtIMAll);
    run.seconds = seconds(start);
    if (last_run_failed())
        run.fault = "the run ended with errors";
    XtCallCallbacks(status_dialog, XmNokCallback, nullptr);
    return run;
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
    std::string failure;
    Run warmUp = installWithoutDialog(root + "/warm-up");
    failure = !warmUp.fault.empty() ? warmUp.fault : installedFault(root, root + "/warm-up");
    if (failure.empty())
        failure = treeContentFault(kSource + "/media/sample/package-src/FILE4", root + "/zevdb");
    if (!failure.empty())
        failure = "the warm-up installation: " + failure;

    enum { kWithout, kThrough, kSides };
    const char* const sideNames[kSides] = {"without the dialog", "through the dialog"};
    std::vector<double> figures[kSides];
    for (int round = 0; failure.empty() && round < kRounds; ++round) {
        std::string base = root + "/round" + std::to_string(round);
        inTurns(round, kSides, [&](int side) {
            std::string target = base + (side == kWithout ? "-plain" : "-dialog");
            set_status_callback(quiet);
            Run run =
                side == kWithout ? installWithoutDialog(target) : installThroughDialog(target);
            std::string fault = !run.fault.empty() ? run.fault : installedFault(root, target);
            if (!fault.empty()) {
                failure = "round " + std::to_string(round) + ", " + sideNames[side] + ": " + fault;
                return false;
            }
            figures[side].push_back(run.seconds);
            return true;
        });
        if (failure.empty()) {
            std::printf("round %d (%s first): without the dialog %.2f s, through the dialog "
                        "%.2f s; every file checked\n",
                        round, sideNames[round % kSides], figures[kWithout].back(),
                        figures[kThrough].back());
            std::fflush(stdout);
        }
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "dialog_bench: no figure: %s\n", failure.c_str());
        sh("rm -rf '" + root + "'");
        return 1;
    }
    std::printf("installation of a 64 MB package, medians of %d rounds (load average %s): "
                "through the dialog / without it = %.3f (goal: within 1.1)\n",
                kRounds, loadAverage().c_str(),
                median(figures[kThrough]) / median(figures[kWithout]));
    sh("rm -rf '" + root + "'");
    return 0;
}
