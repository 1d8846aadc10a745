// install/ScoutAnswers.cpp: a scouted type that got no answer is a failure, never "nothing to
// do".
#include "install/ScoutAnswers.h"

#include "install/CommandStarterFailures.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"

namespace {

// Catalog message for a type the scout asked about and got no answer for.
const long kUnansweredScout = 152;

} // namespace

void fileUnansweredScoutTypes(InstallHost& host) {
    for (int i = 0; i < host.scoutSelected.length(); ++i) {
        InstallType type(host.scoutSelected[i]);
        if (host.getState(type) != FS_UNKNOWN)
            continue;
        dbFile << "No scout answer for " << type.myName() << " on " << host.getName() << std::endl;
        recordHostFailure(host.getName(), kUnansweredScout, type.myLabel(),
                          host.archPath(type, '/'));
        host.setState(type, FS_FAILED);
    }
}
