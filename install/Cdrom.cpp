// Cdrom.cpp: the media location and the host object that reads it.
#include "install/Cdrom.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/HostIdentity.h"
#include "install/InstallCatalogMessage.h"
#include "install/InstallHost.h"
#include "install/ReadCap.h"
#include "install/ServerBuildAnswers.h"
#include "platform/krx.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sys/stat.h>

namespace {

const char kIndexSuffix[] = ".IND";

Phase runPhase(Phase phase) {
    return phase == PHASE_NONE ? argInfo.phase : phase;
}

// The label of the server's managed node in the registry: the media host of the product
// and patch installers when the media argument names no host.
Str serverManagedNodeLabel() {
    // The label is copied into a Str before mg_free releases it. A null label gives an empty host
    // name, which leaves the media unreached.
    char* label = SysAdmin_PolicyDrivenBase__get_label(
        dir_lookup_instance("distinguished", "ServerManagedNode"));
    Str host(label ? label : "");
    mg_free(label);
    return host;
}

// A file that stat cannot reach is not counted as too large, so the read still goes ahead.
bool localPathTooLarge(const Str& path) {
    struct stat st;
    return stat(path.chars(), &st) == 0 && st.st_size > fileReadCap();
}

} // namespace

Cdrom::Cdrom() : hostObj_(nullptr) {}

Cdrom::Cdrom(const Str& host, const Str& path, const Str& password) : Cdrom() {
    reset(host, path, password, nullptr, PHASE_NONE);
}

// A null type makes the new host object identify the host afresh.
Cdrom::Cdrom(const Cdrom& other) : Cdrom() {
    reset(other.host_, other.path_, other.password_, nullptr, PHASE_NONE);
}

Cdrom::~Cdrom() {
    delete hostObj_;
}

Cdrom& Cdrom::operator=(const Cdrom& other) {
    if (&other == this)
        return *this;
    // Copies first: `other` may be reset by what follows only if it is *this.
    Str host = other.host_, path = other.path_, password = other.password_;
    Str type;
    if (hostObj_)
        type = hostObj_->type;
    // A host object's type is handed on, so reaching a new host skips identification. The same
    // host name keeps the object untouched.
    reset(host, path, password, hostObj_ ? type.chars() : nullptr, PHASE_NONE);
    return *this;
}

int Cdrom::reset(const Str& host, const Str& path, const Str& password, const char* type,
                 Phase phase) {
    // The arguments may refer to this media's own strings.
    Str newHost = host, newPath = path, newPassword = password;
    host_ = newHost;
    path_ = newPath;
    password_ = newPassword;
    phase = runPhase(phase);

    // The same non-empty host name returns 1 at once; type and phase are then unused. Any other
    // name discards the old object before anything else.
    if (hostObj_) {
        if (!host_.empty() && hostObj_->name == host_) {
            dbFile << "Reset of cdrom to same host optimized." << std::endl;
            return 1;
        }
        delete hostObj_;
        hostObj_ = nullptr;
    }
    if (host_.empty())
        return 0;

    int local = isLocal(host_);
    dbFile << "Constructing Cdrom obj: " << host_ << ", " << path_ << ", "
           << (type ? type : "(null)") << std::endl;

    // Outside the server phase, a remote host is tried first as a managed node. In the product and
    // patch phases, a remote host with no managed-node object fails with message 127, and no
    // direct connection is tried.
    if (phase != PHASE_SERVER && !local) {
        hostObj_ = getMNInstallHostObject(host_, nullptr, 0, 0, type);
        if (hostObj_)
            return 1;
    }
    if ((phase == PHASE_PRODUCT || phase == PHASE_PATCH) && !local) {
        hostFailures.addFailure(host_, installMessage(127));
        return 0;
    }
    // A direct connection uses trusted-host access without a password and root-password access
    // with one. Failure records message 126.
    AccessMethod access = password_.empty() ? ACCESS_TRUSTED_HOST : ACCESS_ROOT_PASSWORD;
    hostObj_ = getInstallHostObject(host_.chars(), password_.chars(), access, type);
    if (!hostObj_) {
        hostFailures.addFailure(host_, installMessage(126));
        return 0;
    }
    return 1;
}

int Cdrom::reset(const Str& hostAndPath, Phase phase) {
    Str text = hostAndPath;
    phase = runPhase(phase);
    int colon = text.index(':', 0);
    Str host = colon < 0 ? Str() : Str(text.before(colon));
    Str path;
    // A colon at index 0 or 1 leaves a host shorter than two characters. "/m", ":/m" and "C:/m"
    // therefore become paths on the local host, or on the server's managed node in the product and
    // patch phases.
    if (host.length() < 2) {
        path = text;
        if (phase == PHASE_PRODUCT || phase == PHASE_PATCH) {
            host = serverManagedNodeLabel();
            dbFile << "Getting ServerManagedNode ->" << host << " Phase = " << phase << std::endl;
        } else {
            host = localName();
            dbFile << "Getting localName ->" << host << " Phase = " << phase << std::endl;
        }
    } else {
        path = text.after(colon);
    }
    return reset(host, path, Str(), nullptr, PHASE_NONE);
}

int Cdrom::reset(const KRX_Install_MediaInfo& info, Phase phase) {
    const char* kind = info.kind;
    // The comparison is exact, so "CDROM" is still handed on as a type.
    if (kind && (std::strcmp(kind, "cdrom") == 0 || std::strcmp(kind, "tape") == 0))
        kind = nullptr;
    return reset(Str(info.host ? info.host : ""), Str(info.path ? info.path : ""), Str(), kind,
                 phase);
}

void Cdrom::getIndex(const Str& name, Str& out) const {
    Str file = name;
    int n = file.length();
    // sizeof counts the terminator, so suffix is 4. "x.IND" is kept as it is, and "x.ind" becomes
    // "x.ind.IND".
    int suffix = static_cast<int>(sizeof kIndexSuffix) - 1;
    if (n < suffix || std::strcmp(file.chars() + n - suffix, kIndexSuffix) != 0)
        file += kIndexSuffix;
    if (!hostObj_) {
        out = "";
        dbFile << "Warining: the index file: " << file << " was not found!" << std::endl;
        return;
    }
    // Only media on this machine is checked against fileReadCap. A file that is too large leaves
    // out unchanged.
    if (isLocal(host_) && localPathTooLarge(path_ + "/" + file)) {
        dbFile << "the index file " << path_ << "/" << file << " is too large to read" << std::endl;
        return;
    }
    hostObj_->readFile(path_, file, out);
}

void Cdrom::readListFile(const char* file, Str& out) const {
    if (hostObj_)
        hostObj_->readFile(path_, file, out);
    else
        out = "";
    dbFile << file << ":\n" << out << "\n";
}

void Cdrom::getContents(Str& out) const {
    readListFile("CONTENTS.LST", out);
}

void Cdrom::getPatches(Str& out) const {
    readListFile("PATCHES.LST", out);
}

// The test is the host object, not the strings, which keep the last reset's values even when
// unreached.
Str Cdrom::name() const {
    if (!hostObj_)
        return Str("(null)");
    return host_ + ":" + path_;
}
