// HostGroup.cpp: the host classes, the filing of operations into them and the disk budget.
//
// The run's hostGroups lives here. Entry 0 owns the host objects (cleanUp deletes them); the
// class entries and the operations refer to hosts by pointer or by name only.
#include "install/HostGroup.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePack.h"
#include "install/HostFailure.h"
#include "install/InstallCatalogMessage.h"

#include <cstring>

HostGroup hostGroups;

namespace {

// -1 until the first putOp of the process reads the configuration, then 1 (on) or 0 (off).
int multiplexSetting = -1;

bool multiplexing() {
    if (multiplexSetting < 0) {
        Str value = argInfo.config.translate(nullptr, "@Multiplex@");
        // Any value other than empty, "no" or "No" turns multiplexing on; "yes" or "0" both give
        // 1. The result is kept until resetMultiplexSetting.
        multiplexSetting = (!value.empty() && value != "no" && value != "No") ? 1 : 0;
    }
    return multiplexSetting == 1;
}

// Byte comparison of the leading part only: an empty prefix matches every text, and a class named
// "ab" matches the architecture "abc".
bool isPrefix(const Str& prefix, const Str& text) {
    return prefix.length() <= text.length() &&
           std::memcmp(prefix.chars(), text.chars(), prefix.length()) == 0;
}

// Clamps instead of wrapping: INT64_MIN minus 1 gives INT64_MIN, and INT64_MAX minus -1 gives
// INT64_MAX.
int64_t saturatedSub(int64_t a, int64_t b) {
    int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

} // namespace

void resetMultiplexSetting() {
    multiplexSetting = -1;
}

HostGroupEntry::HostGroupEntry() : name("BOGUS HOST") {}

HostGroupEntry::HostGroupEntry(InstallHost* host, HostGroup* owner)
    : name(host->getType()), group(owner) {
    hosts.put(host);
}

void HostGroup::addHost(InstallHost* host) {
    if (!host)
        return;
    // The first host creates entry 0 (renamed "independent") from a copy of added; added keeps the
    // type name, so the same host also gets its own class entry below.
    HostGroupEntry added(host, this);
    // The host named as the run's server is added with push, every other host with put, both in
    // entry 0 and in its class entry.
    bool isServer = host->getName() == argInfo.host;
    if (entries.empty()) {
        entries.put(added);
        entries[0].name = "independent";
    } else if (isServer) {
        entries[0].hosts.push(host);
    } else {
        entries[0].hosts.put(host);
    }

    // Starts at 1 to skip entry 0; a class of the same type takes the host and returns, so a new
    // class entry is made only for a type not seen yet.
    for (int i = 1; i < entries.length(); ++i) {
        HostGroupEntry& entry = entries[i];
        if (entry.name == host->getType()) {
            if (isServer)
                entry.hosts.push(host);
            else
                entry.hosts.put(host);
            return;
        }
    }
    if (host->pcInstall() == 1) {
        added.name = host->getType();
        dbFile << "PC INSTALL (AddHost): Setting hostType to " << host->getType() << std::endl;
    }
    entries.put(added);
}

InstallHost* HostGroup::getHost(const Str& name) const {
    // Without classes this reads the list's nil entry (with its message) and finds nothing.
    const HostGroupEntry& all = entries[0];
    for (int i = 0; i < all.hosts.length(); ++i)
        if (all.hosts[i]->getName() == name)
            return all.hosts[i];
    return nullptr;
}

Str HostGroup::hostArchitecture(const Str& hostName) const {
    // getHost reads entries[0], so an empty list answers with an empty text here.
    if (entries.empty())
        return Str();
    const InstallHost* host = getHost(hostName);
    return host ? host->getType() : Str();
}

int HostGroup::pushServing(const InstallOperation& push) const {
    // Only pushes are folded, and only with multiplexing on; the index is synced first so it sees
    // every op queued since its last use.
    if (push.op != OP_DO_FILE_PACK || !multiplexing())
        return -1;
    queueIndex_.sync(ops);
    return queueIndex_.pushServing(push);
}

void HostGroup::putOp(const InstallOperation& op) {
    // Read at the first putOp of the process, whatever it queues.
    multiplexing();
    DistKind kind = DIST_INVALID;
    Str arch;

    switch (op.op) {
    case OP_GET_FROM:
    case OP_DO_FILE_PACK:
    case OP_ALREADY_INSTALLED: {
        // The pack found by the op's type, arch and host gives the kind and architecture that
        // decide where the op is filed below.
        const FilePack& pack = findFilePackSpecific(op.type, op.arch, op.host);
        kind = pack.kind();
        arch = pack.arch();
        if (op.op == OP_DO_FILE_PACK) {
            // One unpack serves every push of the same package into the same directory of the
            // same file system; each host and type it serves is noted for its marker and row.
            int served = pushServing(op);
            // A folded push is not queued at all: the push already queued records the extra host
            // in files and the type id in sharedTypes.
            if (served >= 0) {
                InstallOperation& queued = ops[served];
                dbFile << "piggybacked push to " << op.host << " onto push to " << queued.host
                       << std::endl;
                queued.files.put(op.host);
                queued.sharedTypes.put(op.type.myId());
                return;
            }
        }
        break;
    }
    case OP_EXEC_SCRIPT:
        kind = op.script.kind();
        arch = op.script.arch();
        break;
    case OP_RM_FILE: {
        queueIndex_.sync(ops);
        // Removals are merged per host: a host with a queued removal gets these files appended to
        // it, so each host keeps a single OP_RM_FILE, which cleanUp relies on.
        int removal = queueIndex_.removalFor(op.host);
        if (removal >= 0) {
            for (int f = 0; f < op.files.length(); ++f)
                ops[removal].files.put(op.files[f]);
            return;
        }
        kind = DIST_UNIQUE;
        break;
    }
    default:
        break;
    }

    // Taken before ops.put, so it is the position the new op will get.
    int index = ops.length();
    switch (kind) {
    // Unique and generic ops are filed under entry 0, which holds every host.
    case DIST_UNIQUE:
    case DIST_GENERIC:
        ops.put(op);
        entries[0].opIndices.put(index);
        return;
    case DIST_ARCH:
        // The first class whose name is a prefix of the architecture takes the op; ops grows only
        // when a class takes it, so every index filed points at a queued op.
        for (int i = 1; i < entries.length(); ++i) {
            HostGroupEntry& entry = entries[i];
            if (isPrefix(entry.name, arch)) {
                entry.opIndices.put(index);
                ops.put(op);
                return;
            }
        }
        // No class of that architecture: nothing of this run would execute it.
        return;
    // An op whose kind stayed DIST_INVALID, such as one not handled in the switch above, is
    // dropped with only a log line.
    default:
        dbFile << "Trying to putOp a bogus op!!!" << std::endl;
        return;
    }
}

int64_t HostGroup::kbytesQueued(const FileSystemInfo& fsi) const {
    queueIndex_.sync(ops);
    return queueIndex_.diskTally(fsi).kbytes;
}

int HostGroup::isEnoughDisk(const FileSystemInfo& fsi, int64_t needed) const {
    dbFile << "isEnough looking at fsi " << fsi;
    queueIndex_.sync(ops);
    OperationQueueIndex::DiskTally queued = queueIndex_.diskTally(fsi);
    if (queued.pushes > 0)
        dbFile << "isEnough added " << queued.kbytes << " KB of " << queued.pushes
               << " queued push(es) on " << fsi.server << ":" << fsi.serverMountedOn << std::endl;
    // With 1000 KB free and 1500 KB queued, left is -500, so any positive need fails.
    int64_t left = saturatedSub(fsi.kbytesFree, queued.kbytes);
    dbFile << "isEnough needed=" << needed << " free=" << left << std::endl;
    // A record without a free-space figure (-1) never has room, whatever is asked for.
    if (fsi.kbytesFree < 0)
        return 0;
    return left >= needed ? 1 : 0;
}

void HostGroup::addGetFrom(const Str& other, InstallHost& host, const InstallType& type) {
    const InstallHost* source = getHost(other);
    Array<Str> args;
    args.put(type.myLabel());
    args.put(other);
    // The host is marked failed first; only the success path below changes the state to
    // FS_GETFROM, so each early return leaves it failed with its message filed.
    host.setState(type, FS_FAILED);

    if (!source) {
        dbFile << "don't know about host: " << other << std::endl;
        hostFailures.addFailure(host.getName(), installMessage(108, Any(args)));
        return;
    }

    // Entry 0 is tried first, then only the classes of the source's type; the first entry whose
    // pack is valid for the receiving host gets the operation.
    for (int i = 0; i < entries.length(); ++i) {
        HostGroupEntry& entry = entries[i];
        if (i >= 1 && entry.name != source->getType())
            continue;
        const FilePack& pack = findFilePackSpecific(type, entry.name, host.getName());
        switch (pack.kind()) {
        case DIST_INVALID:
            continue;
        case DIST_UNIQUE:
            hostFailures.addFailure(host.getName(), installMessage(109, Any(args)));
            return;
        case DIST_ARCH:
            // An architecture specific pack can be shared only between hosts of the same type.
            if (source->getType() != host.getType()) {
                hostFailures.addFailure(host.getName(), installMessage(110, Any(args)));
                return;
            }
            break;
        default:
            break;
        }
        InstallOperation op;
        op.opGetFrom(type, other, host.getName(), entry.name);
        entry.opIndices.put(ops.length());
        ops.put(op);
        host.setState(type, FS_GETFROM);
        return;
    }
    // Reached when no entry had a valid pack for this type: message 111.
    hostFailures.addFailure(host.getName(), installMessage(111, Any(args)));
}

Message* HostGroup::toDoMessage() const {
    // Message 9 heads the plan when no confirmation is asked, 1 otherwise; the caller owns the
    // returned message, and each op's lines are deleted once copied in.
    Message* plan = new Message(installOpsMessage(argInfo.noConfirm ? 9 : 1));
    bool added = false;
    for (int e = 0; e < entries.length(); ++e) {
        const HostGroupEntry& entry = entries[e];
        for (int i = 0; i < entry.opIndices.length(); ++i) {
            Message* lines = ops[entry.opIndices[i]].opMessage();
            if (lines) {
                plan->add_msg(*lines);
                delete lines;
                added = true;
            }
        }
    }
    if (!added)
        *plan = installOpsMessage(2);
    return plan;
}
