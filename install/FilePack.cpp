// FilePack.cpp: `fp` index entries, their dump and paths, and the run's file-pack lookup.
#include "install/FilePack.h"

#include "install/Args.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

bool startsWith(const Str& s, const char* prefix) {
    // strncmp compares at most the prefix's length and stops at the end of s, so a shorter s never
    // matches.
    return std::strncmp(s.chars(), prefix, std::strlen(prefix)) == 0;
}

DistKind filePackKind(const Str& arch) {
    // "generic" and "generic%server" give DIST_GENERIC; "genericx" gives DIST_ARCH, because the
    // suffix must start with '%'.
    if (arch == "generic" || startsWith(arch, "generic%"))
        return DIST_GENERIC;
    if (arch == "unique" || startsWith(arch, "unique%"))
        return DIST_UNIQUE;
    return DIST_ARCH;
}

// The leading decimal number of `text` as atoi finds it (blanks, an optional sign, digits;
// 0 when there are none), saturated at the limits of int64_t instead of wrapping.
int64_t leadingNumber(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        int digit = *text - '0';
        // value*10+digit exceeds INT64_MAX exactly when value > (INT64_MAX-digit)/10 in integer
        // division. Because the check comes before the multiplication, nothing wraps.
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

Str mediaFile(const char* format, int fileNo) {
    char name[40];
    std::snprintf(name, sizeof name, format, fileNo);
    return argInfo.media.path() + name;
}

} // namespace

FilePack::FilePack()
    : kind_(DIST_INVALID), type_(-1), fileNo_(0), kbytesNeeded_(0), indexLine_(0) {}

bool FilePack::acceptsFileNo(const Str& field) {
    int64_t n = leadingNumber(field.chars());
    // "7" and "abc" (0) are accepted; "-1" and "3000000000" are refused.
    return n >= 0 && n <= INT_MAX;
}

FilePack::FilePack(const Str& indexPath, const Str* f, int indexLine) : FilePack() {
    // A refused line leaves the empty pack that the delegated constructor made, with kind
    // DIST_INVALID.
    if (f[1] != "fp" || !acceptsFileNo(f[6]))
        return;
    indexLine_ = indexLine;
    path_ = indexPath;
    arch_ = f[3];
    kind_ = filePackKind(arch_);
    type_ = InstallType(f[2]);
    presentIfInstalled_ = f[4];
    kbytesNeeded_ = std::max<int64_t>(0, leadingNumber(f[5].chars()));
    // The value fits in int because acceptsFileNo checked this same field.
    fileNo_ = static_cast<int>(leadingNumber(f[6].chars()));
}

Str FilePack::dump() const {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, ":%" PRId64 ":%d", kbytesNeeded_, fileNo_);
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
    // Any phase other than product or patch reads the platform index.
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
    // altHost, when set, stands for the server in place of host.
    const Str& server = argInfo.altHost.empty() ? argInfo.host : argInfo.altHost;
    if (!server.empty()) {
        bool isServer = !targetHost.empty() && server == targetHost;
        // For arch "sparc", a server target tries "sparc%server" and any other target tries
        // "sparc%client". An empty targetHost counts as a client.
        const FilePack& variant = findFilePack(type, arch + (isServer ? "%server" : "%client"));
        if (variant.kind() != DIST_INVALID)
            return variant;
    }
    return findFilePack(type, arch);
}
