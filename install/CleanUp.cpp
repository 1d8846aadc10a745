// install/CleanUp.cpp: the goodbye step's clean-up of the run's hosts, operations and failures.
#include "install/FilePackPush.h"

#include "install/DebugLog.h"
#include "install/FilePackEngine.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"

void CleanUp() {
    hostGroups.cleanUp();
    removeEngineCopies();
    hostGroups.entries = Array<HostGroupEntry>();
    hostGroups.ops = Array<InstallOperation>();
    hostFailures.failures = Array<HostFailure>();
}
