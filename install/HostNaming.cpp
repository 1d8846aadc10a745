// install/HostNaming.cpp: the names that scouting, planning, pushing and registration share:
// the run's claim and marker prefix, the file that means "installed", the location paths of
// an install type on a host, and the host's disk-record and unpack commands.
//
// Nothing here runs a command. The probe prefix is cached in argInfo once it is known.
#include "install/InstallHost.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePack.h"
#include "install/ServerBuildAnswers.h"

namespace {

// Chains longer than this are taken as a loop.
const int kChainDepthLimit = 100;

bool productOrPatchPhase() {
    return argInfo.phase == PHASE_PRODUCT || argInfo.phase == PHASE_PATCH;
}

// A platform path found by walking up the chains that lead to type: the first type (in table
// order) whose chain names type, its recorded path, or, when it has none, the same walk from
// that type. "" when nothing is found or the walk is too deep.
Str chainPath(const InstallHost& host, InstallType type, int depth) {
    if (depth + 1 > kChainDepthLimit) {
        dbFile << "chainPath chain loop detected..." << std::endl;
        return Str();
    }
    const Str& wanted = type.myName();
    for (int i = 0; i < InstallType::data.length(); ++i) {
        InstallType linked(i);
        if (linked.myChain() != wanted)
            continue;
        Str path = PathFromPlatform(host.getName(), linked.myName());
        if (path.empty() && !linked.myChain().empty())
            return chainPath(host, linked, depth + 1);
        return path;
    }
    return Str();
}

} // namespace

Str InstallHost::probeFile() const {
    if (!argInfo.probeFilePrefix.empty())
        return argInfo.probeFilePrefix;
    Str prefix;
    switch (argInfo.phase) {
    case PHASE_SERVER:
    case PHASE_CLIENT:
        prefix = argInfo.platformIndex.productName() + "_";
        break;
    case PHASE_PRODUCT:
        prefix = argInfo.productIndex.productName() + "_";
        break;
    case PHASE_PATCH:
        prefix = Str("pa_") + argInfo.patchIndex.productName() + "_";
        break;
    default:
        dbFile << "Bogus install phase for probeFile()" << std::endl;
        break;
    }
    dbFile << "Probe file is: " << prefix << std::endl;
    argInfo.probeFilePrefix = prefix;
    return prefix;
}

Str InstallHost::fileThereIfInstalled(InstallType installType) const {
    Str file = findFilePackSpecific(installType, type, name).presentIfInstalled();
    if (file.empty())
        file = Str(".installed/") + probeFile() + installType.myName();
    return file;
}

Str InstallHost::archPath(InstallType installType, char separator) const {
    Str path = installType.myPath();
    dbFile << "In archPath -> " << path << std::endl;
    if (productOrPatchPhase() && path.empty()) {
        path = PathFromPlatform(name, installType.myName());
        if (path.empty()) {
            if (argInfo.phase == PHASE_PATCH && !installType.myChain().empty())
                path = PathFromPlatform(name, installType.myChain());
            else if (argInfo.phase == PHASE_PRODUCT)
                path = chainPath(*this, installType, 1);
        }
    }
    if (path.empty())
        return Str();

    Str arch;
    if (productOrPatchPhase() && (installType.myName() == "DB" || installType.myName() == "ZEVDB"))
        arch = ArchSpecificPartFromPlatform(name, installType.myName());
    if (arch.empty())
        arch = archSpecificPart(installType);
    if (arch.empty())
        return path;
    return path + separator + arch;
}

Str InstallHost::archPathPair(InstallType installType) const {
    Str pair = archPath(installType, ' ');
    if (pair.empty() || pair.lastchar() != ' ')
        pair += ' ';
    return pair;
}

Str InstallHost::probeFileWithPath(InstallType installType) const {
    return archPath(installType, '/') + "/" + probeFile() + installType.myName();
}

Str InstallHost::dfScriptSequence() const {
    return argInfo.config.translate(this, "@dfSequence@");
}

Str InstallHost::tarExtractCommand() const {
    return argInfo.config.translate(this, "@tarExtractCommand@");
}
