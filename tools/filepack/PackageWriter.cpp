// PackageWriter.cpp: a directory tree and its scripts as a ustar archive behind a header.
#include "tools/filepack/PackageWriter.h"

#include "tools/filepack/PackageFormat.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace filepack {

namespace {

// Builds the exception from errno as it stands when called, so it must be called right after the
// failing system call, before anything else can change errno.
std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Owns one descriptor and closes it when it goes out of scope; a negative fd means nothing is
// held, which is how write() releases it before an explicit close.
struct Descriptor {
    int fd;
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Deleters that let unique_ptr free libarchive objects on every path, exceptions included.
struct EntryFree {
    void operator()(struct archive_entry* e) const { archive_entry_free(e); }
};
struct WriterFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};

// Every path below dir, relative to it, parents before their contents.
void listTree(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
    DIR* stream = ::opendir((dir + "/" + prefix).c_str());
    if (!stream)
        throw systemError("cannot read the directory " + dir + "/" + prefix);
    std::vector<std::string> names;
    // readdir hands names out in no set order, so callers sort the list afterwards.
    while (struct dirent* d = ::readdir(stream)) {
        std::string name = d->d_name;
        if (name != "." && name != "..")
            names.push_back(prefix + name);
    }
    ::closedir(stream);
    for (const std::string& name : names) {
        out.push_back(name);
        struct stat st;
        // lstat rather than stat: a symbolic link to a directory is recorded as a link and not
        // descended into.
        if (::lstat((dir + "/" + name).c_str(), &st) != 0)
            throw systemError("cannot examine " + dir + "/" + name);
        if (S_ISDIR(st.st_mode))
            listTree(dir, name + "/", out);
    }
}

class ArchiveOut {
public:
    explicit ArchiveOut(int fd) : archive_(archive_write_new()) {
        if (!archive_)
            throw std::runtime_error("out of memory");
        // Sets ustar and 512-byte blocks, so the archive is padded only to a multiple of 512
        // bytes.
        archive_write_set_format_ustar(archive_.get());
        archive_write_set_bytes_per_block(archive_.get(), 512);
        if (archive_write_open_fd(archive_.get(), fd) != ARCHIVE_OK)
            fail("cannot start the archive");
    }

    // Adds the file at path under the member name with the fixed fields of a package.
    void add(const std::string& name, const std::string& path, const struct stat& st) {
        std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        archive_entry_set_mtime(entry.get(), 0, 0);
        // Any one execute bit is enough: mode 0100 becomes 0755, mode 0600 becomes 0644.
        bool executable = (st.st_mode & 0111) != 0;
        std::string target;
        if (S_ISDIR(st.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
        } else if (S_ISREG(st.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), executable ? 0755 : 0644);
            archive_entry_set_size(entry.get(), st.st_size);
        } else if (S_ISLNK(st.st_mode)) {
            // A link's st_size is its target's length; one spare byte lets a target that grew
            // since lstat show up as n filling the whole buffer.
            target.resize(static_cast<std::size_t>(st.st_size) + 1);
            ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0 || static_cast<std::size_t>(n) >= target.size())
                throw systemError("cannot read the symbolic link " + path);
            target.resize(static_cast<std::size_t>(n));
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_perm(entry.get(), 0777);
            archive_entry_set_symlink(entry.get(), target.c_str());
        } else {
            throw std::runtime_error(path + ": not a file, directory or symbolic link");
        }
        // A name too long for ustar is refused here, and the error names the file.
        if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK)
            fail(path);
        // Only regular files carry data; the size written into the header must match what copyData
        // then streams.
        if (S_ISREG(st.st_mode))
            copyData(path, st.st_size);
    }

    void close() {
        if (archive_write_close(archive_.get()) != ARCHIVE_OK)
            fail("cannot finish the archive");
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        // archive_error_string can return null, hence the fallback text.
        const char* text = archive_error_string(archive_.get());
        throw std::runtime_error(what + ": " + (text ? text : "unknown error"));
    }

    void copyData(const std::string& path, off_t size) {
        Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.fd < 0)
            throw systemError("cannot open " + path);
        char buffer[64 * 1024];
        off_t copied = 0;
        for (;;) {
            ssize_t n = ::read(in.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw systemError("cannot read " + path);
            if (n == 0)
                break;
            if (archive_write_data(archive_.get(), buffer, static_cast<std::size_t>(n)) != n)
                fail(path);
            copied += n;
        }
        // The header already declared st_size bytes, so a file that grew or shrank since lstat
        // cannot be stored correctly.
        if (copied != size)
            throw std::runtime_error(path + ": changed while it was packed");
    }

    std::unique_ptr<struct archive, WriterFree> archive_;
};

// Loops because write may take only part of the data; it resumes after signal interruptions.
void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemError("cannot write " + path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

void PackageWriter::addScript(const std::string& path) {
    // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so "setup.sh" is kept
    // whole while "hooks/setup.sh" gives "setup.sh".
    std::string name = path.substr(path.rfind('/') + 1);
    if (!isScriptName(name))
        throw std::runtime_error(path + ": a script's file name must be made of letters, digits, "
                                        "'.', '_' and '-', and not begin with '.'");
    // Duplicates are judged by the last component alone, because two scripts with the same file
    // name would become the same member.
    for (const std::string& given : scripts_)
        if (given.substr(given.rfind('/') + 1) == name)
            throw std::runtime_error(path + ": a script of that name is already given");
    scripts_.push_back(path);
}

void PackageWriter::write(const std::string& sourceDir, const std::string& output) const {
    std::vector<std::string> members;
    listTree(sourceDir, "", members);
    // Sorting puts every directory before its contents, since a prefix sorts first: "a" comes
    // before "a-b", which comes before "a/b".
    std::sort(members.begin(), members.end());

    // The archive goes to an unnamed file first: its length and checksum lead the package.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> archiveStream(std::tmpfile(), std::fclose);
    if (!archiveStream)
        throw systemError("cannot make a temporary file");
    // The descriptor belongs to the stream and is closed by fclose. archive is declared after the
    // stream, so it is freed first.
    struct {
        int fd;
    } archiveFile{::fileno(archiveStream.get())};
    ArchiveOut archive(archiveFile.fd);
    for (const std::string& script : scripts_) {
        struct stat st;
        if (::stat(script.c_str(), &st) != 0)
            throw systemError("cannot examine " + script);
        if (!S_ISREG(st.st_mode))
            throw std::runtime_error(script + ": a script must be a file");
        // Script members are added before the tree, under the script directory; stat follows a
        // link given as a script path.
        archive.add(std::string(kScriptDir) + script.substr(script.rfind('/') + 1), script, st);
    }
    for (const std::string& name : members) {
        std::string path = sourceDir + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            throw systemError("cannot examine " + path);
        archive.add(name, path, st);
    }
    archive.close();

    PackageHeader header;
    std::vector<char> buffer(256 * 1024);
    // libarchive has written to the end of the file, so the offset goes back to 0 before the
    // archive is read to sum its length and CRC-32, both starting at 0.
    if (::lseek(archiveFile.fd, 0, SEEK_SET) != 0)
        throw systemError("cannot read back the archive");
    for (;;) {
        ssize_t n = ::read(archiveFile.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw systemError("cannot read back the archive");
        if (n == 0)
            break;
        header.crc32 = crc32Update(header.crc32, buffer.data(), static_cast<std::size_t>(n));
        header.archiveBytes += static_cast<std::uint64_t>(n);
    }

    // The partial file sits beside output, so rename replaces output in one step on the same file
    // system and readers never see half a package.
    std::string partial = output + ".partial";
    Descriptor out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.fd < 0)
        throw systemError("cannot create " + partial);
    try {
        std::string line = header.format();
        writeAll(out.fd, line.data(), line.size(), partial);
        if (::lseek(archiveFile.fd, 0, SEEK_SET) != 0)
            throw systemError("cannot read back the archive");
        for (;;) {
            ssize_t n = ::read(archiveFile.fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw systemError("cannot read back the archive");
            if (n == 0)
                break;
            writeAll(out.fd, buffer.data(), static_cast<std::size_t>(n), partial);
        }
        // The descriptor is taken from the guard before closing, so it is not closed twice, and an
        // error that surfaces only at close is still reported.
        int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0)
            throw systemError("cannot write " + partial);
        if (::rename(partial.c_str(), output.c_str()) != 0)
            throw systemError("cannot rename " + partial + " to " + output);
    } catch (...) {
        ::unlink(partial.c_str());
        // Whatever failed, the partial file is removed before the error goes on to the caller.
        throw;
    }
}

} // namespace filepack
