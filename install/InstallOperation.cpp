// InstallOperation.cpp: filling, printing and the catalog form of one queued operation.
#include "install/InstallOperation.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/HostGroup.h"
#include "install/InstallCatalogMessage.h"

#include <string>

namespace {

// The architecture under which a script of the platform index is looked up.
const char kScriptArch[] = "fxs-TBD";

// The figures behind a portion that does not fit: what it needs (nothing of its own when a
// queued push unpacks it too) and what is free on the file system, after the portions already
// planned there.
Str diskFigures(const FileSystemInfo& fsi, int64_t needed, bool folded) {
    // A folded portion has no size of its own to report, so only the free space follows.
    std::string text = folded ? std::string("It is unpacked with a portion already planned there; ")
                              : "It needs " + std::to_string(needed) + " KB; ";
    // A negative kbytesFree means the free space is unknown, and the queued total is not looked up
    // then.
    if (fsi.kbytesFree < 0)
        return Str((text + "the free space on that filesystem is not known.").c_str());
    int64_t queued = hostGroups.kbytesQueued(fsi);
    // The free space after planned portions stops at zero: 500 free with 800 queued reports 0, not
    // -300.
    int64_t left = queued > fsi.kbytesFree ? 0 : fsi.kbytesFree - queued;
    // Example: needed 1200, free 5000, queued 4500 gives "It needs 1200 KB; 500 KB are free on
    // that filesystem after the 4500 KB of the portions already planned there."
    text += std::to_string(left) + " KB are free on that filesystem";
    if (queued > 0)
        text +=
            " after the " + std::to_string(queued) + " KB of the portions already planned there";
    return Str((text + ".").c_str());
}

} // namespace

void InstallOperation::opDoFilePack(const InstallType& forType, const FileSystemInfo& fsi,
                                    const Str& forArch, const Str& fromHost) {
    dbFile << "setting up media packet push for " << forType << std::endl;
    op = OP_DO_FILE_PACK;
    fsInfo = fsi;
    type = forType;
    arch = forArch;
    from = fromHost;
    // The target host is the file system's client; the package lookup and every message below use
    // it.
    host = fsi.client;
    filePack = findFilePackSpecific(type, arch, host);
    if (!filePack.IsValid()) {
        // A missing package files message 112 and drops the operation, but the disk check below
        // still runs.
        hostFailures.addFailure(host, installMessage(112, Any(type.myLabel())));
        op = OP_NONE;
    }

    // A push that a queued one will serve as well adds nothing to what the file system takes.
    bool folded = hostGroups.pushServing(*this) >= 0;
    // Example: if a queued push already serves this one, 0 KB are checked, so the disk test passes
    // whenever isEnoughDisk accepts zero.
    int64_t needed = folded ? 0 : filePack.kbytesNeeded();
    // When the portion fits, the operation stays as filled above and nothing is filed.
    if (hostGroups.isEnoughDisk(fsi, needed))
        return;

    Array<Str> where;
    where.put(type.myLabel());
    where.put(fsi.server);
    where.put(fsi.serverPath);
    // The figures are built once and filed right after message 113 or 114, so they read as its
    // explanation.
    Message figures = installTextMessage(diskFigures(fsi, needed, folded));
    // Anything but exactly "NO" means: warn, and try the transfer anyway.
    if (argInfo.config.translate(nullptr, "@IgnoreFree@") == "NO") {
        // With "NO" the shortage is a failure and the push is dropped.
        op = OP_NONE;
        hostFailures.addFailure(host, installMessage(113, Any(where)));
        hostFailures.addFailure(host, figures);
    } else {
        // Any other setting files the same messages as warnings and keeps the operation queued.
        hostFailures.addWarning(host, installMessage(114, Any(where)));
        hostFailures.addWarning(host, figures);
    }
}

void InstallOperation::opExecScript(const InstallType& forType) {
    op = OP_EXEC_SCRIPT;
    type = forType;
    // The script is looked up under the fixed architecture kScriptArch, not under the operation's
    // arch; if none is found, message 115 is filed and the operation is dropped.
    script = argInfo.platformIndex.script(type, Str(kScriptArch));
    if (!script.IsValid()) {
        hostFailures.addFailure(host, installMessage(115, Any(type.myLabel())));
        op = OP_NONE;
    }
}

OpType InstallOperation::opGetFrom(const InstallType& forType, const Str& fromHost,
                                   const Str& targetHost, const Str& className) {
    op = OP_GET_FROM;
    type = forType;
    from = fromHost;
    host = targetHost;
    arch = className;
    // The kind is returned so that callers can queue the result directly.
    return op;
}

OpType InstallOperation::opRmFile(const InstallType& forType, const Str& file, const Str& onHost) {
    op = OP_RM_FILE;
    type = forType;
    host = onHost;
    // files is replaced, not appended to, so a reused operation removes only this file.
    files = Array<Str>();
    files.put(file);
    return op;
}

OpType InstallOperation::opAlreadyInstalled(const InstallType& forType, const Str& fromHost,
                                            const Str& onHost, const Str& forArch) {
    op = OP_ALREADY_INSTALLED;
    type = forType;
    from = fromHost;
    host = onHost;
    arch = forArch;
    return op;
}

void InstallOperation::tellOp(std::ostream& os) const {
    switch (op) {
    case OP_GET_FROM:
        os << "   " << host << " will inherit the " << type.myLabel() << " from " << from
           << "'s install.\n";
        break;
    case OP_DO_FILE_PACK:
        os << "   need to copy the " << filePack << " to:\n         " << fsInfo.server << ":"
           << fsInfo.serverPath << "\n";
        // Each further host a folded push serves gets its own line with the client path.
        for (int i = 0; i < files.length(); ++i)
            os << "         " << files[i] << ":" << fsInfo.clientPath << "\n";
        break;
    case OP_EXEC_SCRIPT:
        os << "   need to execute script `" << script << "'\n";
        break;
    case OP_RM_FILE:
        // A removal prints no plan line.
        break;
    case OP_ALREADY_INSTALLED:
        os << "   " << host << " already has the " << type.myLabel() << " installed";
        if (!from.empty())
            os << " (from " << from << ")";
        os << ".\n";
        break;
    default:
        os << "bogus operation!!!\n";
        break;
    }
}

Message* InstallOperation::opMessage() const {
    // Only kinds 1 to 5 have a plan line; OP_NONE and any other value are logged and yield null.
    if (op < OP_GET_FROM || op > OP_ALREADY_INSTALLED) {
        dbFile << "opMessage bogus operation!!!" << std::endl;
        return nullptr;
    }
    if (op == OP_EXEC_SCRIPT || op == OP_RM_FILE)
        return nullptr;

    Array<Str> args;
    // The arguments are always host and type label first; then come the source host, or the server
    // and server path for a push.
    args.put(host);
    args.put(type.myLabel());
    long number = 0;
    if (op == OP_GET_FROM) {
        number = 3;
        args.put(from);
    } else if (op == OP_ALREADY_INSTALLED) {
        // Example: with no source host, message 4 takes two arguments; with source "hostB",
        // message 15 takes three.
        number = from.empty() ? 4 : 15;
        if (!from.empty())
            args.put(from);
    } else {
        // The package's distribution kind picks message 5, 6 or 7.
        switch (filePack.kind()) {
        case DIST_UNIQUE:
            number = 5;
            break;
        case DIST_ARCH:
            number = 6;
            break;
        case DIST_GENERIC:
            number = 7;
            break;
        default:
            // A queued push always has a package; without one there is nothing to describe.
            return nullptr;
        }
        args.put(fsInfo.server);
        args.put(fsInfo.serverPath);
    }
    // The message is heap-allocated here, and the caller is responsible for deleting it.
    return new Message(installOpsMessage(number, Any(args)));
}
