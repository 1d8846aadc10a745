// ServerGlue.cpp: the goodbye step and the entry points the dialog calls for the three
// steps, with their timing and the restore of the argument state after every attempt.
#include "foundation/Timer.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePackPush.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "server/GuiArgsLog.h"
#include "server/SavedArgs.h"
#include "server/ServerInstall.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

void zev_goodbye() {
    t.report("Entering goodbye");
    CleanUp();
    t.report("Exiting goodbye");
}

int gui_zev_install_check(int argc, char** argv, char** text) {
    logGuiArguments(argc, argv);
    t.start();
    std::ostringstream out;
    zev_install_check(argc, argv, out);
    std::string plan = out.str();
    char* copy = static_cast<char*>(std::malloc(plan.size() + 1));
    if (copy)
        std::memcpy(copy, plan.c_str(), plan.size() + 1);
    *text = copy;
    return 1;
}

bool gui_zev_check_failed() {
    for (int e = 0; e < hostGroups.entries.length(); ++e) {
        if (!hostGroups.entries[e].opIndices.empty())
            return false;
    }
    // A missing server name is written into the plan text, not filed as a failure.
    return !hostFailures.failures.empty() || argInfo.host.empty();
}

int gui_zev_install_doit(const char** text) {
    t.start();
    t.report("starting zev gui doit.");
    int succeeded = zev_install_doit();
    *text = succeeded ? kClosingText : kClosingWithErrorsText;
    t.stop();
    t.report("leaving zev gui doit.");
    return 1;
}

void gui_zev_goodbye() {
    zev_goodbye();
    argInfo.host = savedArgInfo.host;
    // The attempt's passwords go: an assignment keeps the old bytes in the block it reuses.
    argInfo.rootPassword.wipe();
    argInfo.rootPassword = savedArgInfo.rootPassword;
    argInfo.hosts = savedArgInfo.hosts;
    argInfo.platformIndex = savedArgInfo.platformIndex;
    argInfo.config.valid = savedArgInfo.config.valid;
    argInfo.config.sources = savedArgInfo.config.sources;
    argInfo.config.items = savedArgInfo.config.items;
    argInfo.installPassword.wipe();
    argInfo.installPassword = savedArgInfo.installPassword;
}
