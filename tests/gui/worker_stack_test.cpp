// worker_stack_test.cpp: the deepest stack use of the dialog's worker thread through a whole
// installation of the sample media with the real driver steps and engine, against the 64 KiB
// stack that start-up gives every thread. Sanitizer builds scale every stack by the same
// factor, so only a plain build's figure (printed) says how much room the program has.
#include "XvfbDisplay.h" // first: GoogleTest ahead of the X headers

#include "gui/ToolkitPump.h"
#include "install/Status.h"
#include "server/ArgVector.h"
#include "server/ServerStartup.h"
#include "server/gui/DialogItems.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"
#include "substrate/threads/cthread_internals.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
// The build's copy of the sample media, whose install bundle holds the engine.
const std::string kSample = std::string(SVRINST_BINARY_DIR) + "/media/sample";
constexpr long kProgramStackSize = 65536;

bool pumpUntil(const std::function<bool()>& done, int seconds = 300) {
    return toolkitpump::until(app_context, done, seconds);
}

TEST(WorkerStackTest, AWholeInstallationLeavesAQuarterOfTheStackFree) {
    SVRINST_REQUIRE_X();
    setenv("DISPLAY", xvfb::XvfbDisplay::shared().name().c_str(), 1);
    char pattern[] = "/tmp/worker-stack-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;

    // The dialog's items from a seed file, every location below root.
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    {
        std::ofstream seed(root + "/items");
        seed << "-GZEV_NAME:Server host name:" << host << ":\n"
             << "-GRN:Region name:kestal-region:\n";
        // ZEVDB is a choice between fixed paths: it stays out of the dialog, and the location
        // the command line gives it stands.
        for (const char* type : {"BIN", "LIB", "MAN", "APPD", "CAT"})
            seed << "-L" << type << ":" << type << ":" << root << "/" << type << ":\n";
        seed << "-SCreatePaths:Create directories if missing:1:1\n"
             << "-f" << root << "/status\n";
    }

    openDebugLogAt((root + "/log").c_str());
    initialiseRuntime();
    // The seed file's values are replaced by the install types' locations, which the command
    // line sets.
    std::vector<std::string> args = {"svrinst_gui",
                                     "-Z",
                                     kSource + "/config/linux.cfg",
                                     "-Z",
                                     kSample + "/KRX.cfg",
                                     "-c",
                                     kSample,
                                     "-A",
                                     root + "/items"};
    for (const char* type : {"BIN", "LIB", "ZEVDB", "MAN", "APPD", "CAT"})
        args.push_back(std::string(type) + "=" + root + "/" + type);
    ArgVector argv(args);
    int argc = argv.count();
    pick_off_X_args(&argc, argv.argv());
    int count = 0;
    char** items = prepareServerInstall(argc, argv.argv(), &count);
    build_server_dialogs(count, items);

    // Nothing may go outside root: every location the dialog would send lies below it.
    int vectorLength = 0;
    char** vector = build_install_vector(&vectorLength);
    for (int i = 1; i < vectorLength; ++i) {
        std::string pair = vector[i];
        if (pair.find('/') != std::string::npos) {
            ASSERT_EQ(pair.find("=" + root + "/"), pair.find('=')) << pair;
        }
    }

    do_install();
    ASSERT_NE(confirm_dialog, nullptr);
    XtCallCallbacks(confirm_dialog, XmNokCallback, nullptr);
    ASSERT_TRUE(pumpUntil([] { return !installation_running(); }));
    char* text = XmTextGetString(status_text);
    std::string transcript = text;
    XtFree(text);
    EXPECT_NE(transcript.find("\nCompleted"), std::string::npos) << transcript;
    std::ifstream planFile(root + "/status");
    std::string plan((std::istreambuf_iterator<char>(planFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(transcript.find("Distributing"), std::string::npos) << plan << transcript;

    // The worker's execution context is idle now; freeing it records its deepest use.
    for (int i = 0; i < 100 && substrate::cproc_count() > 1; ++i)
        substrate::cthread_yield();
    substrate::big_stack = 0;
    substrate::cthread_free_procs();
    const long usable = kProgramStackSize * substrate::cthread_stack_scale;
    std::printf("worker's deepest stack use: %ld of %ld bytes (scale %ld)\n", substrate::big_stack,
                usable, substrate::cthread_stack_scale);
    EXPECT_GT(substrate::big_stack, 0);
    EXPECT_LT(substrate::big_stack, usable * 3 / 4) << "a quarter of the stack should stay free";

    set_status_callback(default_status_callback);
    std::system(("rm -rf '" + root + "'").c_str());
}

} // namespace
