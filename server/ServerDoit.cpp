// ServerDoit.cpp: the do step: the plan executed, then the installation registered on the
// server host.
#include "foundation/Timer.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/HostGroup.h"
#include "install/InstalledLocations.h"
#include "install/OutsideValues.h"
#include "install/Status.h"
#include "server/Registration.h"
#include "server/ServerCheck.h"
#include "server/ServerInstall.h"

#include <ostream>

namespace {

// The server's host object, or null when it was never added (no server name, or its type
// could not be identified, or its values were refused).
InstallHost* serverHost() {
    if (hostGroups.entries.length() == 0)
        return nullptr;
    return hostGroups.getHost(argInfo.host);
}

bool refused(const InstallHost& server, const Str& value) {
    return !refusalOf(&server, Str(), value).empty();
}

// By install-type position: 1 for the types that the check step refused for the server (their
// name, their architecture part or the present-if-installed file of one of their packages)
// and left out of the plan.
Array<int> refusedTypes(const InstallHost& server) {
    Array<int> refusedIds;
    int types = InstallType::entries().length();
    for (int id = 0; id < types; ++id) {
        InstallType type(id);
        refusedIds.put(refused(server, type.myName()) || refused(server, type.myAdd()) ? 1 : 0);
    }
    const Array<FilePack>& packs = argInfo.platformIndex.filePacks();
    for (int i = 0; i < packs.length(); ++i) {
        int id = packs[i].type().myId();
        if (id >= 0 && id < types && refused(server, packs[i].presentIfInstalled()))
            refusedIds[id] = 1;
    }
    return refusedIds;
}

RegistrationFields currentFields(const InstallHost& server) {
    RegistrationFields fields;
    Array<int> refusedIds = refusedTypes(server);
    fields.catalog = argInfo.platformIndex.catalog([&refusedIds](InstallType type) {
        return type.myId() < refusedIds.length() && refusedIds[type.myId()] == 1;
    });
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
    return registerInstallation() && succeeded ? 1 : 0;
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

    t.report("Storing installation attributes.");
    bool registered =
        runRegistration(*server, fillRegistrationScript(script, currentFields(*server)));
    t.report("Exiting ZEV install doit");
    return registered ? 1 : 0;
}
