// IndexValueCheck.cpp: the install index's product name, type names, architecture parts and
// present-if-installed files, checked for one host.
#include "install/IndexValueCheck.h"

#include "foundation/Any.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePack.h"
#include "install/HostFailure.h"
#include "install/InstallCatalogMessage.h"
#include "install/InstallHost.h"
#include "install/OutsideValues.h"

#include <cstdio>

namespace {

const OperationInfo& indexOfRun() {
    switch (argInfo.phase) {
    case PHASE_PRODUCT:
        return argInfo.productIndex;
    case PHASE_PATCH:
        return argInfo.patchIndex;
    default:
        return argInfo.platformIndex;
    }
}

Str lineNote(int line) {
    if (line <= 0)
        return " (not from the install index)";
    char note[40];
    std::snprintf(note, sizeof note, " (index line %d)", line);
    return note;
}

// Whether the run installs type where it can: a location that is turned on. A refusal of a
// portion turned off leaves out nothing that was asked for. Variables are not portions: their
// refusals always count.
bool askedFor(InstallType type) {
    return type.variable() || type.enabled();
}

// Files the refusal of value as what for host, as a failure, or as a warning when it leaves
// nothing out; true when value was refused.
bool refused(InstallHost& host, const Str& what, const Str& value, bool leavesOut = true) {
    Str refusal = refusalOf(&host, what, value);
    if (refusal.empty())
        return false;
    if (leavesOut)
        hostFailures.addFailure(host.name, installTextMessage(refusal));
    else
        hostFailures.addWarning(host.name, installTextMessage(refusal));
    return true;
}

// Leaves type out of host's scout and registration.
void refuseType(InstallHost& host, InstallType type) {
    host.setState(type, FS_FAILED);
    if (!refusedByIndexCheck(host, type))
        host.refusedTypes.put(type.myId());
}

} // namespace

bool refusedByIndexCheck(const InstallHost& host, InstallType type) {
    for (int i = 0; i < host.refusedTypes.length(); ++i)
        if (host.refusedTypes[i] == type.myId())
            return true;
    return false;
}

bool checkIndexValues(InstallHost& host) {
    const OperationInfo& index = indexOfRun();
    host.refusedTypes = Array<int>();
    bool productAccepted =
        !refused(host, "the product name of the install index", index.productName());

    // Walked by position: substitution may add types to the table, never remove them.
    for (int id = 0; id < InstallType::entries().length(); id++) {
        InstallType type(id);
        Str where = lineNote(index.indexLineOf(type));
        bool leavesOut = askedFor(type);
        // A refused name is not repeated in the other messages: the line names the type.
        bool failed =
            refused(host, Str("the name of an install type") + where, type.myName(), leavesOut);
        if (!failed)
            failed = refused(host, Str("the architecture part of ") + type.myName() + where,
                             type.myAdd(), leavesOut);
        if (failed)
            refuseType(host, type);
    }

    // Only the file pack that the scout and the push choose for this host reaches its shell
    // text; the lines for other architectures do not apply to it.
    for (int id = 0; id < InstallType::entries().length(); id++) {
        InstallType type(id);
        if (!refusalOf(&host, Str(), type.myName()).empty())
            continue; // refused above, with its line
        const FilePack& pack = findFilePackSpecific(type, host.type, host.name);
        if (!pack.IsValid())
            continue;
        if (refused(host,
                    Str("the present-if-installed file of ") + type.myName() +
                        lineNote(pack.indexLine()),
                    pack.presentIfInstalled(), askedFor(type)))
            refuseType(host, type);
    }
    return productAccepted;
}
