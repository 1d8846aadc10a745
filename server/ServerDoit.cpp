// ServerDoit.cpp: the do step: the plan executed, then the installation registered on the
// server host.
#include "foundation/Timer.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "install/IndexValueCheck.h"
#include "install/InstalledLocations.h"
#include "install/ScoutAnswers.h"
#include "install/Status.h"
#include "server/Registration.h"
#include "server/RegistrationGuard.h"
#include "server/ServerCheck.h"
#include "server/ServerInstall.h"

#include <ostream>

namespace {

// The first line of the closing's note when the registration's own walk refuses a location that
// it uses; the refusal, which names that location and why, follows.
const char kUnsafeLocationUsed[] = "Installation information not registered: a location on the "
                                   "server host could be changed by another user.\n";

// The closing's note when a location that the registration uses was refused by the scout,
// around that location: the refusal itself is among the failures the transcript has just shown.
const char kRefusedLocationUsedBefore[] =
    "Installation information not registered: it uses the location `";
const char kRefusedLocationUsedAfter[] = "' on the server host, which was refused (see above).\n";

// The server's host object, or null when it was never added (no server name, or its type
// could not be identified, or its values were refused).
InstallHost* serverHost() {
    if (hostGroups.entries.length() == 0)
        return nullptr;
    return hostGroups.getHost(argInfo.host);
}

// The failures on file, which the plan listed, once more in the transcript.
void showLeftOut() {
    Message* problems = hostFailures.message();
    Str text = problems->bound_msg();
    delete problems;
    status((Str("\n") + text).chars());
}

RegistrationFields currentFields(const InstallHost& server) {
    RegistrationFields fields;
    // The types that the check refused for the server, and so left out of its plan.
    fields.catalog = argInfo.platformIndex.catalog(
        [&server](InstallType type) { return refusedByIndexCheck(server, type); });
    fields.locations = locationsList();
    fields.revision = argInfo.platformIndex.revision();
    fields.patchIds = argInfo.platformIndex.patchIds();
    fields.variables = argInfo.config.dump();
    return fields;
}

} // namespace

int zev_install_doit() {
    t.report("Entering ZEV install doit");
    int succeeded = hostGroups.doToDo();
    // What the check left out with a failure (a read-only location, a refused type, a missing
    // directory...) is not installed: the run ends with errors, and the transcript says why.
    bool leftOut = hostFailures.leaveOut();
    if (leftOut)
        showLeftOut();
    return registerInstallation() && succeeded && !leftOut ? 1 : 0;
}

int registerInstallation() {
    InstallHost* server = serverHost();
    // The script runs with -x, which traces every command on the error output that reaches
    // the debug log: the installation password is left out of it.
    Str script = argInfo.config.translate(server, Str("@SetAttrs@"), false);
    if (script.empty())
        return 1;
    if (!server) {
        dbFile << "Not registering the installation: there is no host object for the server `"
               << argInfo.host << "'" << (serverValuesRefused() ? " (values refused)." : ".")
               << std::endl;
        status(serverValuesRefused()
                   ? "Installation information not registered: values for the server host "
                     "were refused.\n"
                   : "Installation information not registered: the server host is unknown.\n");
        return 0;
    }

    // The registration runs the tools of the server's locations with their environment:
    // never from a location that another user could change. A refused location that it does
    // not use (the manual pages, say) keeps nothing from being registered.
    Array<Str> used = locationsNamedBy(*server, script);
    for (int i = 0; i < server->refusedLocations.length(); ++i) {
        const Str& location = server->refusedLocations[i].location;
        bool isUsed = false;
        for (int k = 0; k < used.length() && !isUsed; ++k)
            isUsed = used[k] == location;
        if (!isUsed)
            continue;
        dbFile << "Not registering the installation: " << location << " on " << argInfo.host
               << " was refused." << std::endl;
        status((Str(kRefusedLocationUsedBefore) + location + kRefusedLocationUsedAfter).chars());
        return 0;
    }

    // Nor from a location that the scout did not walk (a type it left out, or one not
    // installed in this run): the locations the script names are walked now.
    RegistrationGuardVerdict walk = walkRegistrationLocations(*server, used);
    if (!walk.answered) {
        dbFile << "Not registering the installation: the walk of its locations on " << argInfo.host
               << " gave no whole answer." << std::endl;
        status("Installation information not registered: its locations on the server host "
               "could not be checked.\n");
        return 0;
    }
    if (!walk.refused.empty()) {
        dbFile << "Not registering the installation: " << walk.refused << " on " << argInfo.host
               << " was refused." << std::endl;
        Message refusal = unsafeLocationMessage(labelOfLocation(*server, walk.location),
                                                walk.location, walk.reason, walk.component);
        status((Str(kUnsafeLocationUsed) + refusal.bound_msg()).chars());
        return 0;
    }

    t.report("Storing installation attributes.");
    bool registered =
        runRegistration(*server, fillRegistrationScript(script, currentFields(*server)));
    t.report("Exiting ZEV install doit");
    return registered ? 1 : 0;
}
