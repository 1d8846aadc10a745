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
    if (!isShellSafeValue(argInfo.media.host()))
        refusals.put(refusedValueMessage("the media host name", argInfo.media.host()));
    if (!isShellSafeValue(argInfo.media.path()))
        refusals.put(refusedValueMessage("the media path", argInfo.media.path()));
    return refusals;
}
