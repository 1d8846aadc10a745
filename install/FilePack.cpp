// FilePack.cpp: `fp` index entries, their dump and paths, and the run's file-pack lookup.
#include "install/FilePack.h"

#include "install/Args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {

bool startsWith(const Str& s, const char* prefix) {
    return std::strncmp(s.chars(), prefix, std::strlen(prefix)) == 0;
}

DistKind filePackKind(const Str& arch) {
    if (arch == "generic" || startsWith(arch, "generic%"))
        return DIST_GENERIC;
    if (arch == "unique" || startsWith(arch, "unique%"))
        return DIST_UNIQUE;
    return DIST_ARCH;
}

Str mediaFile(const char* format, int fileNo) {
    char name[40];
    std::snprintf(name, sizeof name, format, fileNo);
    return argInfo.media.path() + name;
}

} // namespace

FilePack::FilePack() : kind_(DIST_INVALID), type_(-1), fileNo_(0), kbytesNeeded_(0) {}

FilePack::FilePack(const Str& indexPath, const Str* f) : FilePack() {
    if (f[1] != "fp")
        return;
    path_ = indexPath;
    arch_ = f[3];
    kind_ = filePackKind(arch_);
    type_ = InstallType(f[2]);
    presentIfInstalled_ = f[4];
    kbytesNeeded_ = std::atoi(f[5].chars());
    fileNo_ = std::atoi(f[6].chars());
}

Str FilePack::dump() const {
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, ":%d:%d", kbytesNeeded_, fileNo_);
    return type_.myName() + ":" + arch_ + ":" + presentIfInstalled_ + numbers;
}

Str FilePack::pathToImage() const {
    return mediaFile("/FILE%d.PKT", fileNo_);
}

Str FilePack::pathToDescription() const {
    return mediaFile("/CFG/FILE%d.CFG", fileNo_);
}

std::ostream& operator<<(std::ostream& os, const FilePack& fp) {
    return os << fp.kind() << fp.type().myLabel();
}

const FilePack& findFilePack(InstallType type, const Str& arch) {
    switch (argInfo.phase) {
    case PHASE_PRODUCT:
        return argInfo.productIndex.filePack(type, arch);
    case PHASE_PATCH:
        return argInfo.patchIndex.filePack(type, arch);
    default:
        return argInfo.platformIndex.filePack(type, arch);
    }
}

const FilePack& findFilePackSpecific(InstallType type, const Str& arch, const Str& targetHost) {
    const Str& server = argInfo.altHost.empty() ? argInfo.host : argInfo.altHost;
    if (!server.empty()) {
        bool isServer = !targetHost.empty() && server == targetHost;
        const FilePack& variant = findFilePack(type, arch + (isServer ? "%server" : "%client"));
        if (variant.kind() != DIST_INVALID)
            return variant;
    }
    return findFilePack(type, arch);
}
