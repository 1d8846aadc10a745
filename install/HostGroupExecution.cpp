// HostGroupExecution.cpp: the plan text, the execution of the queue and the clean-up that
// removes, with one command per host, the queued files, the directories the scout made that
// are still empty and the engine copy, and ends the life of the host objects.
#include "install/HostGroup.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePack.h"
#include "install/HostCleanUp.h"
#include "install/InstalledLocations.h"
#include "install/Status.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether an operation without a target host runs on this host, by the type's role.
bool roleFits(const InstallType& type, const InstallHost& host) {
    if (!type.valid())
        return false;
    bool isServer = host.getName() == argInfo.host;
    switch (type.validFor()) {
    case 3:
        return true;
    case 2:
        return !isServer;
    case 1:
        return isServer;
    default:
        return false;
    }
}

void registerLocation(const InstallOperation& op, const InstallHost& host, const Str& how) {
    const FilePack& pack = findFilePackSpecific(op.type, op.arch, op.host);
    RegisterInstalled(op.host, host.archPathPair(op.type), op.type.myName(), op.arch,
                      pack.pathToDescription(), how);
}

} // namespace

void HostGroup::tellToDo(std::ostream& os) const {
    os << "\nUnless you cancel, the following operations will be executed:\n";
    bool headings = argInfo.phase != PHASE_SERVER;
    for (int e = 0; e < entries.length(); ++e) {
        const HostGroupEntry& entry = entries[e];
        if (headings) {
            os << "  For the machines in the " << entry.name << " class:\n";
            os << "    hosts(";
            for (int h = 0; h < entry.hosts.length(); ++h)
                os << (h ? ", " : "") << entry.hosts[h]->getName();
            os << ")\n";
        }
        for (int i = 0; i < entry.opIndices.length(); ++i)
            ops[entry.opIndices[i]].tellOp(os);
        if (headings) {
            if (entry.opIndices.empty())
                os << "       nothing to do for this portion.\n";
            os << "\n";
        }
    }
}

int HostGroup::doToDo() {
    dbFile << "\nExecuting to do list." << std::endl;
    status("Executing queued operation(s)\n");
    int allSucceeded = 1;

    // A push may queue the removal of a copied engine: walk by index and read the length on
    // every turn, so that what is queued meanwhile is seen too (removals wait for cleanUp).
    for (int i = 0; i < ops.length(); ++i) {
        // A copy: the hosts' operations may add to the queue while this one runs.
        const InstallOperation op = ops[i];
        bool matched = false;
        for (int h = 0; !entries.empty() && h < entries[0].hosts.length(); ++h) {
            InstallHost* host = entries[0].hosts[h];
            bool named = op.host == host->getName();
            if (!named && !(op.host.empty() && roleFits(op.type, *host)))
                continue;
            matched = true;

            switch (op.op) {
            case OP_GET_FROM:
                registerLocation(op, *host, "owner " + op.from);
                break;
            case OP_DO_FILE_PACK: {
                std::ostringstream line;
                line << "Distributing " << op.filePack << " for " << host->getName() << "\n ";
                status(line.str().c_str());
                if (!host->pushFilePack(op))
                    allSucceeded = 0;
                break;
            }
            case OP_EXEC_SCRIPT:
                if (!host->runScript(op.script))
                    allSucceeded = 0;
                break;
            case OP_RM_FILE:
                dbFile << "\ndoToDo: I'm going to rm, at cleanup time\n\t" << op.host << ":"
                       << (op.files.empty() ? Str() : op.files[0]) << std::endl;
                break;
            case OP_ALREADY_INSTALLED:
                registerLocation(op, *host, op.from.empty() ? Str("found") : "fowner " + op.from);
                break;
            default:
                dbFile << "bogus operation!!!" << std::endl;
                break;
            }
            if (named)
                break;
        }
        if (!matched)
            dbFile << "Can't find host for op " << i << std::endl;
    }

    dbFile << "Done executing to do list." << std::endl;
    return allSucceeded;
}

void HostGroup::cleanUp() {
    dbFile << "\nExecuting any RM_FILE commands:" << std::endl;
    // One command per host: its removals (queued as one operation per host), the directories
    // its scout made, and its engine copy.
    std::vector<const InstallHost*> cleaned;
    for (int i = 0; i < ops.length(); ++i) {
        const InstallOperation& op = ops[i];
        InstallHost* host = nullptr;
        for (int h = 0; !entries.empty() && h < entries[0].hosts.length() && !host; ++h)
            if (entries[0].hosts[h]->getName() == op.host)
                host = entries[0].hosts[h];
        if (!host) {
            dbFile << "Can't find host for op " << i << std::endl;
            continue;
        }
        switch (op.op) {
        case OP_RM_FILE:
            if (std::find(cleaned.begin(), cleaned.end(), host) == cleaned.end()) {
                cleanUpHost(*host, op.files);
                cleaned.push_back(host);
            } else {
                host->rmFiles(op.files);
            }
            break;
        case OP_GET_FROM:
        case OP_DO_FILE_PACK:
        case OP_EXEC_SCRIPT:
        case OP_ALREADY_INSTALLED:
            break;
        default:
            dbFile << "bogus operation!!!" << std::endl;
            break;
        }
    }

    for (int h = 0; !entries.empty() && h < entries[0].hosts.length(); ++h) {
        const InstallHost* host = entries[0].hosts[h];
        if (std::find(cleaned.begin(), cleaned.end(), host) == cleaned.end())
            cleanUpHost(*host, Array<Str>());
    }

    if (!entries.empty()) {
        // Entry 0 owns the hosts; the classes only refer to them, so they let go as well.
        while (!entries[0].hosts.empty())
            delete entries[0].hosts.pop();
        for (int e = 1; e < entries.length(); ++e)
            entries[e].hosts = Array<InstallHost*>();
    }
    // The queue is emptied right after this (the global clean-up); its look-ups go with it.
    queueIndex_.clear();
    dbFile << "Done executing any RM_FILE commands." << std::endl;
}
