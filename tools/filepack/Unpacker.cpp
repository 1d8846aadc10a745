// Unpacker.cpp: the archive of a package, member by member, onto the disk.
#include "tools/filepack/Unpacker.h"

#include "tools/filepack/ErrorLog.h"
#include "tools/filepack/FatalError.h"
#include "tools/filepack/PackageFormat.h"
#include "tools/filepack/PackageInput.h"
#include "tools/filepack/ScratchDir.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace filepack {

namespace {

// Refuse absolute names, ".." components and any write through a symbolic link; keep modes.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                              ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                              ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

struct ReaderFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderFree>;
using Writer = std::unique_ptr<struct archive, WriterFree>;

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

// The disk writer's message, with the system's reason when it names none ("Write failed").
std::string diskErrorText(struct archive* disk) {
    std::string message = errorText(disk);
    int code = archive_errno(disk);
    if (code > 0 && message.find(std::strerror(code)) == std::string::npos)
        message += std::string(": ") + std::strerror(code);
    return message;
}

// The member name without leading "./" and trailing "/"; "" for the directory itself.
std::string plainName(std::string name) {
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name == "." ? "" : name;
}

} // namespace

Unpacker::Unpacker(PackageInput& input, ErrorLog& log, std::FILE* progress, ScratchDir& scratch)
    : input_(input), log_(log), progress_(progress), scratch_(scratch) {}

void Unpacker::run() {
    Reader reader(archive_read_new());
    Writer disk(archive_write_disk_new());
    if (!reader || !disk)
        throw FatalError("out of memory");
    archive_read_support_format_tar(reader.get());
    archive_write_disk_set_options(disk.get(), kExtractFlags);

    // A failed read means a damaged package, unless the input itself ended early or failed.
    auto corrupt = [&](const std::string& what) {
        if (input_.failed())
            return FatalError(input_.failure());
        return FatalError(input_.name() + ": the package is corrupt (" + what + ")");
    };

    if (archive_read_open(reader.get(), &input_, nullptr, readArchive, nullptr) != ARCHIVE_OK)
        throw corrupt(errorText(reader.get()));

    for (;;) {
        struct archive_entry* entry;
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            throw corrupt(errorText(reader.get()));
        if (r == ARCHIVE_WARN)
            log_.line(input_.name() + ": " + errorText(reader.get()));

        const char* rawName = archive_entry_pathname(entry);
        std::string shown = rawName ? rawName : "";
        std::string name = plainName(shown);
        if (name.empty() && !shown.empty() && shown[0] != '/')
            continue; // the target directory itself: nothing to make

        bool isControl = name.compare(0, kControlDir.size(), kControlDir) == 0 ||
                         name == kControlDir.substr(0, kControlDir.size() - 1);
        if (isControl) {
            std::string scriptName = name.substr(std::min(name.size(), kScriptDir.size()));
            bool isScript = name.compare(0, kScriptDir.size(), kScriptDir) == 0 &&
                            isScriptName(scriptName) && archive_entry_filetype(entry) == AE_IFREG &&
                            !archive_entry_hardlink(entry);
            if (!isScript)
                throw FatalError(input_.name() + ": " + shown + ": unknown control member");
            for (const KeptScript& kept : scripts_)
                if (kept.name == scriptName)
                    throw FatalError(input_.name() + ": " + shown + ": script given twice");
            int fd;
            std::string path = scratch_.createFile(scriptName, &fd);
            char buffer[64 * 1024];
            la_ssize_t n;
            while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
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
            if (n < 0)
                throw corrupt(errorText(reader.get()));
            scripts_.push_back({scriptName, path});
            log_.line("temp script: " + path);
            continue;
        }

        auto type = archive_entry_filetype(entry);
        if (!archive_entry_hardlink(entry) && type != AE_IFREG && type != AE_IFDIR &&
            type != AE_IFLNK)
            throw FatalError(input_.name() + ": " + shown +
                             ": not a file, directory or symbolic link; refused");

        r = archive_write_header(disk.get(), entry);
        if (r < ARCHIVE_WARN)
            throw FatalError("cannot unpack " + shown + ": " + diskErrorText(disk.get()));
        if (r == ARCHIVE_WARN)
            log_.line(shown + ": " + diskErrorText(disk.get()));
        if (archive_entry_size(entry) > 0) {
            const void* block;
            std::size_t size;
            la_int64_t offset;
            while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) ==
                   ARCHIVE_OK) {
                if (archive_write_data_block(disk.get(), block, size, offset) < ARCHIVE_OK)
                    throw FatalError("cannot write " + shown + ": " + diskErrorText(disk.get()));
                dataBytes_ += size;
            }
            if (r != ARCHIVE_EOF)
                throw corrupt(errorText(reader.get()));
        }
        r = archive_write_finish_entry(disk.get());
        if (r < ARCHIVE_WARN)
            throw FatalError("cannot unpack " + shown + ": " + diskErrorText(disk.get()));
        if (r == ARCHIVE_WARN)
            log_.line(shown + ": " + diskErrorText(disk.get()));
        members_++;
        std::fprintf(progress_, "%s\n", shown.c_str());
    }
    // Directory modes are set last, when the disk writer closes.
    if (archive_write_close(disk.get()) < ARCHIVE_WARN)
        throw FatalError("cannot finish the unpack: " + diskErrorText(disk.get()));
    input_.finish();
}

} // namespace filepack
