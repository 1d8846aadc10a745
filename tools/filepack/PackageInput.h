// PackageInput.h: a package read front to back from a descriptor or any other byte source,
// in whatever pieces the source hands out; it never seeks, so a pipe serves as well as a file.
//
// It reads and checks the header line, hands the archive's bytes out in chunks (never past
// the length the header declares), and at the end checks that the archive came whole, that
// its checksum matches and that only zero padding follows (kMaxPadding of it at most: the
// source is not read to its end). The input does not own its source.
#pragma once

#include "tools/filepack/PackageFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace filepack {

class PackageInput {
public:
    // A byte source: fills up to size bytes of buffer and returns how many (0 at the end),
    // or -1 with errno set.
    using Source = std::function<ssize_t(char* buffer, std::size_t size)>;

    // Reads from source; name is how messages call the package.
    PackageInput(Source source, std::string name);
    // Reads from the descriptor fd, retrying reads that a signal interrupts.
    static Source fromDescriptor(int fd);

    // Reads the header line. Throws FatalError when the package ends before it or does not
    // begin with one.
    void readHeader();
    const PackageHeader& header() const { return header_; }

    // The next piece of the archive: sets chunk and returns its size, 0 once the declared
    // length has been handed out or the source has ended, -1 on a read error. Never throws
    // (libarchive calls it); a short package or a read error is reported by finish().
    ssize_t nextChunk(const void** chunk);

    // Reads what remains of the archive and its padding. Throws FatalError when the source
    // failed or ended early, the checksum does not match, or non-zero bytes follow.
    void finish();

    // The package ended before the declared length, or a read failed; the reason.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::string& name() const { return name_; }
    std::uint64_t archiveBytesRead() const { return handedOut_; }

private:
    ssize_t readSome();
    void noteFailure(const std::string& reason);

    Source source_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t bufferStart_ = 0; // first byte in buffer_ not yet handed out
    std::size_t bufferEnd_ = 0;   // end of the bytes read into buffer_
    bool sourceEnded_ = false;
    PackageHeader header_;
    std::uint64_t handedOut_ = 0;
    std::uint32_t crc_ = 0;
    std::string failure_;
};

} // namespace filepack
