// HostGroupPlanning.cpp: scouting every host, reading the replies into host states,
// operations and failures, and settling the read-only locations.
#include "install/HostGroup.h"

#include "foundation/Timer.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePack.h"
#include "install/HostFailure.h"
#include "install/HostIdentity.h"
#include "install/InstallCatalog.h"
#include "install/InstallCatalogMessage.h"
#include "install/OperationInfo.h"
#include "install/ScoutAnswers.h"
#include "install/ServerBuildAnswers.h"
#include "install/Status.h"

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Frees a text that the runtime handed out.
struct RuntimeTextFree {
    void operator()(char* text) const { mg_free(text); }
};
using RuntimeText = std::unique_ptr<char, RuntimeTextFree>;

// Writes a runtime text to the debug log as one line.
void logLine(const char* label, const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    dbFile << label << (text ? text : "");
    if (length == 0 || text[length - 1] != '\n')
        dbFile << '\n';
    dbFile << std::flush;
}

// The install index of the run's phase.
const OperationInfo& phaseIndex() {
    switch (argInfo.phase) {
    case PHASE_PRODUCT:
        return argInfo.productIndex;
    case PHASE_PATCH:
        return argInfo.patchIndex;
    default:
        return argInfo.platformIndex;
    }
}

// The list of message 105 already filed under the host, or null.
KRX_Types_StringList* missingDirectoriesList(const Str& host) {
    KRX_Types_XOpenMessage* filed = hostFailures.host_msg(host);
    if (!filed)
        return nullptr;
    KRX_Types_MessageEntry* entry = filed->entries();
    for (unsigned long i = 0; i < filed->_length; ++i) {
        if (entry[i].number == 105 && std::strcmp(entry[i].catalog, InstallCatalog[0]) == 0 &&
            entry[i].argument._type == TC_KRX_Types_StringList)
            return static_cast<KRX_Types_StringList*>(entry[i].argument._value);
    }
    return nullptr;
}

// All directories that a host may not create are listed, each once, in one message 105.
void fileMissingDirectory(const Str& host, const Str& path) {
    KRX_Types_StringList* listed = missingDirectoriesList(host);
    if (!listed) {
        Array<Str> paths;
        paths.put(path);
        hostFailures.addFailure(host, installMessage(105, Any(paths)));
        return;
    }
    char** items = stringListItems(listed);
    for (unsigned long i = 0; i < listed->_length; ++i) {
        if (path == items[i]) {
            dbFile << path << " already on failure list." << std::endl;
            return;
        }
    }
    dbFile << "path added to existing messsage." << std::endl;
    char* copy = mg_strdup(path.chars());
    seq_add(listed, &copy, sizeof copy);
}

// One line of a reply, without its line end; pos moves past the line end. A last line
// without a line end is a line all the same.
Str nextLine(const Str& reply, int& pos) {
    int end = reply.index('\n', pos);
    if (end < 0)
        end = reply.length();
    Str line(reply.chars() + pos, end - pos);
    pos = end < reply.length() ? end + 1 : end;
    return line;
}

// Splits the text at its first ':': before and after it; no ':' gives two empty texts.
void splitAtColon(const Str& text, Str& before, Str& after) {
    int colon = text.index(':');
    if (colon < 0) {
        before = Str();
        after = Str();
        return;
    }
    before = Str(text.chars(), colon);
    after = Str(text.chars() + colon + 1, text.length() - colon - 1);
}

// The distribution kind of type for host in a class named arch, found as the push finds its
// package (findFilePackSpecific: the host's "%server" or "%client" variant first); a script's
// kind when no file pack suits.
DistKind kindForHost(InstallType type, const Str& arch, const InstallHost& host,
                     const OperationInfo& index) {
    DistKind kind = findFilePackSpecific(type, arch, host.getName()).kind();
    return kind != DIST_INVALID ? kind : index.kind(type, arch);
}

// Whether the entry's read-only locations of type are settled by this entry: entry 0 settles
// the types that every host gets alike (machine specific or independent), a class entry those
// that are architecture specific for one of its hosts.
bool settledByEntry(const HostGroupEntry& entry, bool independent, InstallType type,
                    const OperationInfo& index) {
    for (int h = 0; h < entry.hosts.length(); ++h) {
        DistKind kind = kindForHost(type, entry.name, *entry.hosts[h], index);
        if (independent ? (kind == DIST_UNIQUE || kind == DIST_GENERIC) : kind == DIST_ARCH)
            return true;
    }
    return false;
}

// The host a claim names: its first line is "GETFROM:" and a host name. "" for anything else,
// which is no claim (a claim path may hold whatever a package planted there, and its text
// must not reach the plan).
Str claimant(const Str& claim) {
    if (!claim.contains("GETFROM:", 0))
        return Str();
    int start = claim.index(':') + 1;
    int end = claim.index('\n', start);
    if (end < 0)
        end = claim.length();
    Str name(claim.at(start, end - start));
    return isPlausibleHostName(name) ? name : Str();
}

// Whether the claim path on host may be read: on this machine only a regular file that is no
// link (a link is not followed, and a FIFO planted there would hold the read forever); on
// another host the read itself takes only a regular file.
bool mayHoldClaim(const InstallHost& host, const Str& path) {
    if (!isLocal(host.getName()))
        return true;
    struct stat st;
    return lstat(path.chars(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void milestone(KRX_Types_XOpenMessage* message) {
    TryFrame frame;
    if (frame.run([&] {
            RuntimeText text(krx_msg_bind(message, nullptr, nullptr));
            logLine("Milestone: ", text.get());
            if (argInfo.phase != PHASE_SERVER)
                status(text.get());
        })) {
        if (!frame.handle("Exception"))
            frame.again();
        RuntimeText text(real_ex_msg_bind(eh_curtype(), eh_current_exception(), nullptr, nullptr));
        logLine("milestone exception: ", text.get());
    }
}

void HostGroup::figureOutWhatToDo() {
    if (entries.empty())
        return;
    dbFile << "Gathering and processing install data" << std::endl;

    HostGroupEntry& all = entries[0];
    // Reads the count on every turn: the list is not expected to change, but nothing here
    // relies on that.
    for (int i = 0; i < all.hosts.length(); ++i) {
        InstallHost* host = all.hosts[i];
        Message inspecting = installOpsMessage(8, Any(host->getName()));
        milestone(inspecting.krx_msg());

        if (host->pcInstall() != 1) {
            Str reply = host->scoutForInstall();
            all.processScoutInfo(*host, reply);
            fileUnansweredScoutTypes(*host);
            continue;
        }

        TryFrame frame;
        if (frame.run([&] {
                dbFile << "Trying to communicate with -> " << host->getName() << std::endl;
                pcOidFromName(host->getName());
                Array<Str> paths;
                for (int t = 0; t < InstallType::data.length(); ++t)
                    paths.put(Str());
                pcFigureOutWhatToDo(paths, entries, i);
            })) {
            if (!frame.handle("Exception"))
                frame.again();
            RuntimeText text(
                real_ex_msg_bind(eh_curtype(), eh_current_exception(), nullptr, nullptr));
            logLine("PC MILESTONE exception: ", text.get());
            hostFailures.addFailure(host->getName(), installMessage(116, Any(host->getName())));
            hostFailures.addFailure(
                host->getName(), installMessage(118, Any(eh_current_exception(), eh_curtype(), 1)));
        }
    }

    dbFile << "Checking for errors:" << std::endl;
    const OperationInfo& index = phaseIndex();
    for (int b = 0; b < entries.length(); ++b) {
        HostGroupEntry& entry = entries[b];
        for (int t = 0; t < InstallType::data.length(); ++t) {
            InstallType type(t);
            if (settledByEntry(entry, b == 0, type, index))
                entry.checkStates(type);
        }
    }
    dbFile << "Done checking for errors." << std::endl;
}

void HostGroupEntry::processScoutInfo(InstallHost& host, Str reply) {
    dbFile << "Processing scout information" << std::endl;
    t.report("");

    // A line counts only for a type that this scout asked about, and only once per type.
    ScoutQuestions asked(host);
    int pos = 0;
    while (pos < reply.length()) {
        Str line = nextLine(reply, pos);
        dbFile << "line: " << line << std::endl;
        if (!isReadableReplyLine(line)) {
            dbFile << "Ignoring the line: it holds a NUL byte" << std::endl;
            continue;
        }
        if (isCreatedDirectoryLine(line)) {
            asked.noteCreatedDirectory(line);
            continue;
        }
        if (isUnsafeLocationLine(line)) {
            asked.refuseUnsafeLocation(line);
            continue;
        }
        if (isLeftDirectoryLine(line)) {
            asked.noteLeftDirectory(line);
            continue;
        }

        Str status, other, rest;
        splitAtColon(line, status, other);
        if (other.contains(':')) {
            Str whole = other;
            splitAtColon(whole, other, rest);
        }
        dbFile << "status=" << status << " getfrom=" << other << " rest=" << rest << std::endl;
        if (rest.empty()) {
            rest = other;
            other = Str();
        }

        int id = InstallType::id(rest);
        if (id < 0) {
            dbFile << "Bad install type " << rest << std::endl;
            continue;
        }
        InstallType type(id);
        dbFile << " type: " << type << std::endl;
        if (!asked.accepts(type, status, other))
            continue;

        if (status == "CREATE_FAILURE") {
            dbFile << "creation failure on type " << type << std::endl;
            fileMissingDirectory(host.getName(), type.myPath());
            host.setState(type, FS_FAILED);
        } else if (status == "READONLY") {
            host.setState(type, FS_READONLY);
        } else if (status == "INSTALLED" || status == "PUSHED") {
            InstallOperation installed;
            installed.opAlreadyInstalled(type, other, host.getName(), host.getType());
            group->putOp(installed);
            host.setState(type, FS_INSTALLED);
        } else if (status == "GETFROM" && other != host.getName()) {
            group->addGetFrom(other, host, type);
        } else if (status == "GETFROM") {
            // The disk record is the one line right after the claim; a missing or garbled
            // record is left in the reply, where it names no install type.
            int recordEnd = pos;
            Str record = nextLine(reply, recordEnd);
            FileSystemInfo fsi;
            if (isReadableReplyLine(record) && host.processDfSequence(record, fsi)) {
                pos = recordEnd;
                InstallOperation push;
                push.opDoFilePack(type, fsi, host.getType(), Str());
                if (push.op == OP_DO_FILE_PACK) {
                    host.setState(type, FS_PUSH);
                    group->putOp(push);
                } else {
                    host.setState(type, FS_FAILED);
                }
            } else {
                hostFailures.addFailure(host.getName(), installMessage(106, Any(type.myPath())));
                host.setState(type, FS_FAILED);
            }
            InstallOperation removeClaim;
            removeClaim.opRmFile(type, host.probeFileWithPath(type), host.getName());
            group->putOp(removeClaim);
        }
    }

    dbFile << "processScoutInfo done\n" << std::endl;
    t.report("");
}

void HostGroupEntry::checkStates(const InstallType& type) {
    if (type.variable())
        return;
    if (argInfo.phase != PHASE_PRODUCT && argInfo.phase != PHASE_PATCH && type.myPath().empty()) {
        dbFile << "check skipping type " << type << " arch " << name << std::endl;
        return;
    }
    dbFile << "check working on type " << type << " arch " << name << std::endl;

    for (int i = 0; i < hosts.length(); ++i) {
        InstallHost* host = hosts[i];
        Str location = host->archPath(type, '/');
        if (location.empty() || host->getState(type) != FS_READONLY)
            continue;
        // A claim of this host's own is left from an earlier attempt that did not finish: the
        // location holds nothing to inherit.
        Str claim, owner;
        Str claimPath = host->probeFileWithPath(type);
        if (mayHoldClaim(*host, claimPath) && host->readFile(claimPath, Str(), claim) == 1)
            owner = claimant(claim);
        if (!owner.empty() && owner == host->getName())
            dbFile << "Stale claim of " << owner << " on " << location << std::endl;
        if (!owner.empty() && owner != host->getName()) {
            group->addGetFrom(owner, *host, type);
        } else {
            host->setState(type, FS_FAILED);
            hostFailures.addFailure(host->getName(), installMessage(107, Any(location)));
        }
    }
}

void pcFigureOutWhatToDo(Array<Str>& paths, Array<HostGroupEntry>& entries, int hostIndex) {
    HostGroupEntry& all = entries[0];
    InstallHost* host = all.hosts[hostIndex];
    if (!host)
        return;
    HostGroup& group = all.group ? *all.group : hostGroups;
    int typeCount = InstallType::data.length();
    while (paths.length() < typeCount)
        paths.put(Str());

    for (int t = 0; t < typeCount; ++t) {
        InstallType type(t);
        Str path;
        if (!type.myPath().empty()) {
            path = type.myPath();
        } else if (argInfo.phase == PHASE_PATCH &&
                   argInfo.patchIndex.filePack(type, host->getType()).IsValid()) {
            path = PathFromPlatform(host->getName(), type.myName());
        } else {
            path = type.myDefault();
            // The default location is handed on along the type's chain.
            InstallType link = type;
            for (int step = 0; !link.myChain().empty(); ++step) {
                if (step >= 100) {
                    dbFile << "Chain loop detected! " << type << std::endl;
                    break;
                }
                int next = InstallType::id(link.myChain());
                if (next < 0)
                    break;
                link = InstallType(next);
                paths[next] = path;
            }
        }
        paths[t] = path;
        dbFile << "PCPATH: Setting my path -> " << path << std::endl;
    }

    FileSystemInfo assumed;
    assumed.kbytesFree = 30000;
    for (int t = 0; t < typeCount; ++t) {
        InstallType type(t);
        const Str& path = paths[t];
        dbFile << "PC INSTALL TYPE " << type.myName() << "," << type.myLabel() << "," << path << ","
               << type.variable() << std::endl;
        dbFile << "PC INSTALL PATH " << path << std::endl;
        if (path.empty() || type.variable() || host->checkPath(path, type) <= 0)
            continue;
        FileSystemInfo fsi = assumed;
        fsi.server = host->getName();
        fsi.client = host->getName();
        fsi.serverPath = path;
        fsi.clientPath = path;
        InstallOperation push;
        push.opDoFilePack(type, fsi, host->getType(), Str());
        if (push.op == OP_DO_FILE_PACK) {
            host->setState(type, FS_PUSH);
            group.putOp(push);
        } else {
            host->setState(type, FS_FAILED);
        }
    }
}
