// install/FilePackEngine.cpp: finding the engine in the bundle and copying it to other hosts.
#include "install/FilePackEngine.h"

#include "foundation/Any.h"
#include "install/Args.h"
#include "install/BundlePath.h"
#include "install/DebugLog.h"
#include "install/EngineFetch.h"
#include "install/FilePack.h"
#include "install/FilePackCommands.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/InstallCatalogMessage.h"
#include "install/InstallHost.h"
#include "install/InstallOperation.h"
#include "install/ServerBuildAnswers.h"
#include "install/Status.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One engine copy of the run: the private directory on the host, the engine's path below it,
// and a copy of the host object that made it.
struct EngineCopy {
    const InstallHost* madeBy; // not owned: compared only, never used once it may be gone
    std::unique_ptr<InstallHost> host;
    Str directory;
    Str engineInBundle; // the engine's path below directory
    Str engine;         // directory + "/" + engineInBundle
    bool ready;
};

// Never destroyed: the host copies must not outlive, at exit, the tables their destructor uses.
std::vector<EngineCopy>& engineCopies() {
    static std::vector<EngineCopy>* copies = new std::vector<EngineCopy>;
    return *copies;
}

// The ready copy that this very host object made, or null.
const EngineCopy* readyCopyOf(const InstallHost& host) {
    for (const EngineCopy& copy : engineCopies()) {
        if (copy.madeBy == &host && copy.host->name == host.name && copy.ready)
            return &copy;
    }
    return nullptr;
}

bool executableFile(const Str& path) {
    struct stat st;
    return stat(path.chars(), &st) == 0 && S_ISREG(st.st_mode) && access(path.chars(), X_OK) == 0;
}

// The bundle's engine must be there before anything uses it: message 136 when it is not.
bool bundleEngineUsable(const Str& path, Str& reason) {
    if (executableFile(path))
        return true;
    statusMessage(installMessage(136, Any(path)));
    reason = Str("the engine ") + path + " is missing or not executable";
    return false;
}

void queueRemoval(const InstallHost& host, const FilePack& pack, const Str& path) {
    InstallOperation removal;
    removal.opRmFile(pack.type(), path, host.name);
    hostGroups.putOp(removal);
}

Str copyToHost(InstallHost& host, const FilePack& pack, const Str& bundle, const Str& engine,
               Str& reason) {
    Str source = bundle + "/" + engine;
    if (!bundleEngineUsable(source, reason))
        return Str();
    status("getting ready to distribute...");
    Str dir = tmpDirOf(&host);
    Str output, error;
    host.runCommand(engineCopyCommand(dir, engine, host.tarExtractCommand()),
                    engineCopyInput(bundle, engine), output, error, InstallHost::INPUT_PIPE);
    EngineCopyAnswer answer = parseEngineCopyAnswer(output, dir);
    if (!answer.directory.empty()) {
        Str copied = answer.directory + "/" + engine;
        queueRemoval(host, pack, copied);
        engineCopies().push_back(EngineCopy{&host, std::make_unique<InstallHost>(host),
                                            answer.directory, engine, copied, answer.ready});
    }
    if (!answer.ready) {
        reason = Str("the engine could not be copied to ") + host.name;
        if (answer.directory.empty())
            reason += Str(" (no private directory could be made below ") + dir + ")";
        if (!error.empty())
            reason += Str(":\n") + error;
        dbFile << "engine copy to " << host.name << " failed" << std::endl;
        return Str();
    }
    host.engineThere = 1;
    status("ready.\n ");
    return answer.directory + "/" + engine;
}

} // namespace

Str tmpDirOf(const InstallHost* host) {
    Str dir = argInfo.config.translate(host, "@TmpDir@");
    return dir.empty() ? Str("/tmp") : dir;
}

Str installBundle(const InstallHost& host) {
    if (argInfo.phase == PHASE_SERVER)
        return argInfo.config.translate(&host, "@InstallBundle@");
    Str bundle = argInfo.config.translate(&host, "@ClientBundle@");
    if (!bundle.empty()) {
        dbFile << "using client bundle override of " << bundle << std::endl;
        return bundle;
    }
    bundle = PathFromPlatform(argInfo.host, "BIN");
    if (bundle.empty()) {
        char* dir = GetInstallDir();
        if (dir) {
            bundle = dir;
            free(dir);
        }
    }
    bundle += "/client_bundle";
    dbFile << "no client bundle override, using dflt: " << bundle << std::endl;
    return bundle;
}

Str engineInBundle(const InstallHost& host) {
    return argInfo.config.translate(&host, "bin/@Arch@/") +
           argInfo.config.translate(&host, "@fpengine@");
}

Str engineOnHost(InstallHost& host, const FilePack& pack, Str& reason) {
    Str bundle = installBundle(host);
    Str engine = engineInBundle(host);
    // Run after a change into the target, a relative path would name something below it.
    reason = bundlePathRefusal(bundle);
    if (!reason.empty())
        return Str();
    if (bundleOnRemoteMedia(bundle)) {
        // The bundle is a path on the media host: from here on its fetched copy stands for it.
        bundle = fetchedBundle(bundle, engine, reason);
        if (bundle.empty())
            return Str();
    }
    if (isLocal(host.name)) {
        Str path = bundle + "/" + engine;
        if (!bundleEngineUsable(path, reason))
            return Str();
        host.engineThere = 1;
        return path;
    }
    if (host.engineThere == 1) {
        if (const EngineCopy* copy = readyCopyOf(host))
            return copy->engine;
    }
    return copyToHost(host, pack, bundle, engine, reason);
}

bool readyEngineCopy(const InstallHost& host, EngineCopyPlace& place) {
    const EngineCopy* copy = readyCopyOf(host);
    if (!copy)
        return false;
    place = EngineCopyPlace{copy->directory, copy->engineInBundle};
    return true;
}

void engineCopyMayBeGone(InstallHost& host) {
    for (EngineCopy& copy : engineCopies())
        if (copy.madeBy == &host && copy.host->name == host.name)
            copy.ready = false;
    host.engineThere = 0;
}

Str takeEngineRemovals(const InstallHost& host, std::vector<Str>& engines) {
    std::vector<EngineCopy>& copies = engineCopies();
    Str command;
    for (size_t i = 0; i < copies.size();) {
        const EngineCopy& copy = copies[i];
        if (copy.madeBy != &host || copy.host->name != host.name) {
            ++i;
            continue;
        }
        engines.push_back(copy.engine);
        dbFile << "Removing the engine copy in " << copy.directory << " on " << host.name
               << std::endl;
        if (!command.empty())
            command += ";";
        command += engineRemovalCommand(copy.directory, copy.engineInBundle);
        copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return command;
}

void removeEngineCopies() {
    removeFetchedEngines();
    std::vector<EngineCopy> copies;
    copies.swap(engineCopies());
    for (const EngineCopy& copy : copies) {
        Str output, error;
        dbFile << "Removing the engine copy in " << copy.directory << " on " << copy.host->name
               << std::endl;
        copy.host->runCommand(engineRemovalCommand(copy.directory, copy.engineInBundle), "", output,
                              error, InstallHost::INPUT_STRING);
    }
}
