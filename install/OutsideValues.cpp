// OutsideValues.cpp: the check of install-type locations and host names.
#include "install/OutsideValues.h"

#include "install/Args.h"
#include "install/InstallType.h"
#include "install/ShellWord.h"

Array<Str> refusedOutsideValues() {
    Array<Str> refusals = unsafeLocations();
    if (!isShellSafeValue(argInfo.host))
        refusals.put(refusedValueMessage("the server host name", argInfo.host));
    for (int i = 0; i < argInfo.hosts.length(); i++) {
        if (!isShellSafeValue(argInfo.hosts[i]))
            refusals.put(refusedValueMessage("a host name", argInfo.hosts[i]));
    }
    return refusals;
}
