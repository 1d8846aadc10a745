// PackageFormat.h: the file-package format that fppack writes and fpdrive unpacks.
//
// A package is one header line followed by a ustar archive:
//
//     fpdrive-package 1 <archive bytes> <crc32>\n
//     <the ustar archive: exactly <archive bytes> bytes>
//
// <archive bytes> is a decimal count and <crc32> the CRC-32 (the one of zlib and gzip) of those
// bytes in eight lower-case hexadecimal digits. The length lets a reader that streams the
// package from a pipe tell a package cut short at a member boundary from a whole one; the
// checksum catches damage inside member data, which the archive's own header checksums do
// not cover. Bytes after the archive must be zeros (padding that some copies add); a reader
// looks at no more than kMaxPadding of them and reads nothing after those.
//
// Members are unpacked relative to the directory the engine runs in. Their names are
// relative: absolute names and names with a ".." component are refused, as is any write
// through a symbolic link. Regular files, directories, symbolic links and hard links only.
// Owners and times are not part of a package: unpacked files belong to whoever unpacks
// them and carry the time of the unpack; modes are kept.
//
// Members below ".fpdrive/" are the package's control members and are never unpacked.
// ".fpdrive/post-unpack/<name>" is a post-unpack script: the engine keeps it in a private
// temporary directory and, once every other member is unpacked and the package checked
// whole, runs it with /bin/sh in the target directory, in the order the scripts appear.
// fppack writes them first. <name> is a plain file name ([A-Za-z0-9._-], no leading dot).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filepack {

// The first word of every package.
inline constexpr std::string_view kMagic = "fpdrive-package";
// The format version this code writes and reads.
inline constexpr int kVersion = 1;
// A header line longer than this (newline included) is not a package's.
inline constexpr std::size_t kMaxHeaderLine = 128;
// How much of the zero padding after the archive a reader looks at.
inline constexpr std::size_t kMaxPadding = 1024 * 1024;
// The directory of the control members, and that of the post-unpack scripts.
inline constexpr std::string_view kControlDir = ".fpdrive/";
inline constexpr std::string_view kScriptDir = ".fpdrive/post-unpack/";

struct PackageHeader {
    std::uint64_t archiveBytes = 0;
    std::uint32_t crc32 = 0;

    // The header line, newline included.
    std::string format() const;

    // The header read from a line (without its newline); nothing when the line is not a
    // version-1 package header (wrong word or version, a number out of range or garbled,
    // anything extra).
    static std::optional<PackageHeader> parse(std::string_view line);
};

// True when name is a valid post-unpack script name.
bool isScriptName(std::string_view name);

// The CRC-32 of data appended to the CRC-32 crc of what came before it (0 to start).
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

} // namespace filepack
