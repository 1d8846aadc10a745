// Unpacker.cpp: the archive of a package, member by member, onto the disk.
#include "tools/filepack/Unpacker.h"

#include "tools/filepack/DiskWriter.h"
#include "tools/filepack/ErrorLog.h"
#include "tools/filepack/FatalError.h"
#include "tools/filepack/MemberName.h"
#include "tools/filepack/PackageFormat.h"
#include "tools/filepack/PackageInput.h"
#include "tools/filepack/ScratchDir.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace filepack {

namespace {

// Deleter that frees the libarchive reader on every way out of run(), thrown errors included.
struct ReaderFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderFree>;

// libarchive read callback that hands over the next chunk of the package. On a negative count it
// records the input's own failure text as the archive error, so errorText reports that text
// instead of a generic one.
la_ssize_t readArchive(struct archive* a, void* data, const void** chunk) {
    auto* input = static_cast<PackageInput*>(data);
    ssize_t n = input->nextChunk(chunk);
    if (n < 0)
        archive_set_error(a, EIO, "%s", input->failure().c_str());
    return n;
}

std::string errorText(struct archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// How many names of kept entries the log shows after a failed unpack.
constexpr std::size_t kKeptNamesShown = 5;

// count(1, "file", "files") gives "1 file", and count(3, "file", "files") gives "3 files".
std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The log's account of what a failed unpack took back and what it left.
void logUndo(ErrorLog& log, const UndoReport& undo) {
    if (undo.filesRemoved + undo.directoriesRemoved > 0)
        log.line("fpdrive: removed what this unpack had made: " +
                 count(undo.filesRemoved, "file", "files") + ", " +
                 count(undo.directoriesRemoved, "directory", "directories"));
    // Entries that could not be removed are listed before those that were replaced. With 8 in all,
    // the first 5 are named and one more line says "3 more".
    std::vector<std::string> kept;
    for (const auto& [path, reason] : undo.notRemoved)
        kept.push_back("fpdrive: left in place: " + path + " (cannot remove it: " + reason + ")");
    for (const std::string& path : undo.replaced)
        kept.push_back("fpdrive: left in place: " + path +
                       " (it was there before this unpack, which replaced it)");
    for (std::size_t i = 0; i < kept.size() && i < kKeptNamesShown; ++i)
        log.line(kept[i]);
    if (kept.size() > kKeptNamesShown)
        log.line("fpdrive: left in place: " + std::to_string(kept.size() - kKeptNamesShown) +
                 " more");
}

} // namespace

Unpacker::Unpacker(PackageInput& input, ErrorLog& log, std::FILE* progress, ScratchDir& scratch)
    : input_(input), log_(log), progress_(progress), scratch_(scratch) {}

// A failed read means a damaged package, unless the input itself ended early or failed.
FatalError Unpacker::corrupt(const std::string& what) const {
    // When the input itself failed, its message replaces the corruption message, since the archive
    // error then only echoes the read failure.
    if (input_.failed())
        return FatalError(input_.failure());
    return FatalError(input_.name() + ": the package is corrupt (" + what + ")");
}

void Unpacker::run() {
    Reader reader(archive_read_new());
    if (!reader)
        throw FatalError("out of memory");
    // Only the tar format is enabled, so any other archive fails here or at the first header.
    archive_read_support_format_tar(reader.get());
    // input_ is passed as client data and reaches readArchive as its data pointer. No open or
    // close callbacks are given, so the descriptor stays with the caller.
    if (archive_read_open(reader.get(), &input_, nullptr, readArchive, nullptr) != ARCHIVE_OK)
        throw corrupt(errorText(reader.get()));
    DiskWriter disk;
    try {
        unpackMembers(reader.get(), disk);
        // The whole package is checked before directories lose the permissions that taking
        // back the unpack would need.
        input_.finish();
        disk.close();
    } catch (const FatalError&) {
        // Only a FatalError takes back what was made. The account is logged before rethrowing, so
        // it appears ahead of the fatal message that main writes.
        logUndo(log_, disk.removeWhatWasMade());
        throw;
    }
}

void Unpacker::unpackMembers(struct archive* reader, DiskWriter& disk) {
    for (;;) {
        struct archive_entry* entry;
        int r = archive_read_next_header(reader, &entry);
        if (r == ARCHIVE_EOF)
            return;
        // Codes below ARCHIVE_WARN (failed or fatal) end the unpack. A warning is logged and the
        // member is still unpacked.
        if (r < ARCHIVE_WARN)
            throw corrupt(errorText(reader));
        if (r == ARCHIVE_WARN)
            log_.line(input_.name() + ": " + errorText(reader));

        Member member;
        const char* rawName = archive_entry_pathname(entry);
        member.shown = rawName ? rawName : "";
        member.name = MemberName::parse(member.shown, "cannot unpack " + member.shown);
        // An empty shown name counts as damage. Any other name that parses to no components is
        // skipped, without being counted or printed.
        if (member.name.components.empty()) {
            if (member.shown.empty())
                throw corrupt("a member without a name");
            continue; // the target directory itself: nothing to make
        }
        std::string name = member.name.path();
        // A member is a control member when its path starts with kControlDir or equals kControlDir
        // without its last character. Control members never reach the disk writer.
        bool isControl = name.compare(0, kControlDir.size(), kControlDir) == 0 ||
                         name == kControlDir.substr(0, kControlDir.size() - 1);
        if (isControl) {
            keepScript(reader, entry, name, member.shown);
            continue;
        }

        auto type = archive_entry_filetype(entry);
        const char* hardlink = archive_entry_hardlink(entry);
        // The hard-link test comes before the file type, so a hard-link entry becomes a Hardlink
        // whatever type the archive gives it.
        if (hardlink) {
            member.kind = Member::Hardlink;
            member.hardlinkShown = hardlink;
            member.hardlink = MemberName::parse(hardlink, "cannot unpack " + member.shown);
        } else if (type == AE_IFREG) {
            member.kind = Member::File;
        } else if (type == AE_IFDIR) {
            member.kind = Member::Directory;
        } else if (type == AE_IFLNK) {
            member.kind = Member::Symlink;
            const char* target = archive_entry_symlink(entry);
            member.symlink = target ? target : "";
        } else {
            throw FatalError(input_.name() + ": " + member.shown +
                             ": not a file, directory or symbolic link; refused");
        }
        member.mode = archive_entry_perm(entry);

        // begin() is called for every kind of member; only regular files then receive data and a
        // finishFile.
        disk.begin(member);
        if (member.kind == Member::File) {
            la_int64_t size = archive_entry_size(entry);
            // Data arrives as blocks with offsets, and each block is written at its offset.
            // dataBytes_ counts only the bytes of these blocks. A size of zero skips reading but
            // still calls finishFile(0).
            if (size > 0) {
                const void* block;
                std::size_t length;
                la_int64_t offset;
                while ((r = archive_read_data_block(reader, &block, &length, &offset)) ==
                       ARCHIVE_OK) {
                    disk.write(block, length, offset);
                    dataBytes_ += length;
                }
                // The loop stops on any code other than ARCHIVE_OK; only ARCHIVE_EOF means the
                // data ended cleanly.
                if (r != ARCHIVE_EOF)
                    throw corrupt(errorText(reader));
            }
            disk.finishFile(size);
        }
        members_++;
        // The name is printed only after the member is fully written, so a member whose writing
        // threw is not listed.
        std::fprintf(progress_, "%s\n", member.shown.c_str());
    }
}

// A control member: a post-unpack script is copied into the scratch directory.
void Unpacker::keepScript(struct archive* reader, struct archive_entry* entry,
                          const std::string& name, const std::string& shown) {
    // std::min keeps substr from throwing when name is shorter than kScriptDir; the isScript test
    // then rejects such a name.
    std::string scriptName = name.substr(std::min(name.size(), kScriptDir.size()));
    bool isScript = name.compare(0, kScriptDir.size(), kScriptDir) == 0 &&
                    isScriptName(scriptName) && archive_entry_filetype(entry) == AE_IFREG &&
                    !archive_entry_hardlink(entry);
    if (!isScript)
        throw FatalError(input_.name() + ": " + shown + ": unknown control member");
    // A script name may appear only once; the check is a linear scan of the scripts kept so far.
    for (const KeptScript& kept : scripts_)
        if (kept.name == scriptName)
            throw FatalError(input_.name() + ": " + shown + ": script given twice");
    int fd;
    std::string path = scratch_.createFile(scriptName, &fd);
    char buffer[64 * 1024];
    la_ssize_t n;
    while ((n = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
        // write may take fewer bytes than asked, so each chunk is written until done reaches n,
        // and EINTR retries the same write.
        for (la_ssize_t done = 0; done < n;) {
            ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                std::string reason = std::strerror(errno);
                ::close(fd);
                throw FatalError("cannot write " + path + ": " + reason);
            }
            done += w;
        }
    }
    ::close(fd);
    // The read error is checked only after the descriptor is closed, so the copy is closed on this
    // path as on the write-error path.
    if (n < 0)
        throw corrupt(errorText(reader));
    // Scripts are kept in package order, which is the order in which fpdrive runs them after the
    // unpack.
    scripts_.push_back({scriptName, path});
    log_.line("temp script: " + path);
}

} // namespace filepack
