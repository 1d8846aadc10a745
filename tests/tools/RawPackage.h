// RawPackage.h: packages made member by member, with any names, kinds and contents, for
// tests that need what the packer would never write (absolute names, "..", escapes).
#pragma once

#include "tools/filepack/PackageFormat.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

struct RawMember {
    enum Kind { File, Dir, Symlink, Hardlink, CharDevice, Fifo };
    std::string name;
    Kind kind = File;
    std::string data; // the contents of a file; the target of a link
    int mode = 0644;
};

// A ustar archive of the members, in order.
inline std::string rawArchive(const std::vector<RawMember>& members) {
    std::string bytes;
    struct archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_set_bytes_per_block(a, 512);
    archive_write_open(
        a, &bytes, nullptr,
        [](struct archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
            static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr);
    for (const RawMember& m : members) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_perm(e, m.mode);
        switch (m.kind) {
        case RawMember::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
            break;
        case RawMember::Dir:
            archive_entry_set_filetype(e, AE_IFDIR);
            break;
        case RawMember::Symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.data.c_str());
            break;
        case RawMember::Hardlink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, m.data.c_str());
            break;
        case RawMember::CharDevice:
            archive_entry_set_filetype(e, AE_IFCHR);
            archive_entry_set_rdev(e, makedev(1, 3));
            break;
        case RawMember::Fifo:
            archive_entry_set_filetype(e, AE_IFIFO);
            break;
        }
        archive_write_header(a, e);
        if (m.kind == RawMember::File)
            archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return bytes;
}

// The archive behind the header line that describes it.
inline std::string withHeader(const std::string& archive) {
    filepack::PackageHeader header;
    header.archiveBytes = archive.size();
    header.crc32 = filepack::crc32Update(0, archive.data(), archive.size());
    return header.format() + archive;
}

inline std::string rawPackage(const std::vector<RawMember>& members) {
    return withHeader(rawArchive(members));
}
