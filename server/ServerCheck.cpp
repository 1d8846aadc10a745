// ServerCheck.cpp: the check step: the dialog's values applied, the server host identified
// and checked, the plan worked out, and the failures and the plan written.
#include "server/ServerCheck.h"

#include "foundation/Any.h"
#include "foundation/Timer.h"
#include "install/Args.h"
#include "install/BundlePath.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/IndexValueCheck.h"
#include "install/InstallCatalogMessage.h"
#include "install/OutsideValues.h"
#include "server/ServerInstall.h"

#include <ostream>

namespace {

// "The type of this machine could not be classified as a supported architecture."
const long kUnclassifiedMessage = 95;

// Whether the last check step refused values that the server host's commands would carry
// (before or after its identification), so that it has no host object.
bool serverValuesWereRefused = false;

// Files each refusal as a failure under host; true when there were none.
bool fileRefusals(const Str& host, const Array<Str>& refusals) {
    for (int i = 0; i < refusals.length(); ++i)
        hostFailures.addFailure(host, installTextMessage(refusals[i]));
    return refusals.empty();
}

// The values that reach the host's shell text, substituted for its type: the outside values
// and the index's. A refusal of an outside value or of the index's product name means that
// nothing may run on the host; a refused install type is only left out (checkIndexValues).
bool acceptedFor(InstallHost& host) {
    bool outsideValuesPass = fileRefusals(host.name, refusedOutsideValues(&host));
    bool indexPasses = checkIndexValues(host);
    return outsideValuesPass && indexPasses;
}

} // namespace

void getInstallLock() {}

bool serverValuesRefused() {
    return serverValuesWereRefused;
}

void zevBuildHost() {
    dbFile << "Processing host " << argInfo.host << "..." << std::endl;
    InstallHost* host =
        getInstallHostObject(argInfo.host.chars(), nullptr, ACCESS_DEFAULT, nullptr);
    if (!host) {
        hostFailures.addFailure(argInfo.host, installMessage(kUnclassifiedMessage));
        return;
    }
    if (!acceptedFor(*host)) {
        dbFile << "Not planning for " << argInfo.host << ": values refused." << std::endl;
        serverValuesWereRefused = true;
        delete host;
        return;
    }
    hostGroups.addHost(host);
}

void zev_install_check(int argc, char** argv, std::ostream& out) {
    t.report("Entering ZEV install check");
    getInstallLock();
    zevGetArgs(argc, argv);
    serverValuesWereRefused = false;

    // A relative install bundle from the arguments is made absolute as at start-up, or refused.
    Str bundleRefusal = makeInstallBundlesAbsolute(argInfo.config, argInfo.media);
    // Values that would change what a shell does refuse the whole attempt before anything
    // runs on a host, identification included.
    Array<Str> refusals = refusedOutsideValues();
    if (!bundleRefusal.empty())
        refusals.put(bundleRefusal);
    if (!fileRefusals(argInfo.host, refusals)) {
        serverValuesWereRefused = true;
    } else {
        if (argInfo.host.empty()) {
            dbFile << "Missing ZEV host argument." << std::endl;
            out << "Missing ZEV host argument." << std::endl;
        } else {
            zevBuildHost();
        }
        hostGroups.figureOutWhatToDo();
    }

    hostFailures.logReasons(dbFile);
    hostFailures.logReasons(out);
    hostGroups.tellToDo(dbFile);
    hostGroups.tellToDo(out);
    t.report("Exiting ZEV install check");
}
