// PackageInput.cpp: the package's header, its archive in chunks, and the checks at its end.
#include "tools/filepack/PackageInput.h"

#include "tools/filepack/FatalError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace filepack {

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

PackageInput::PackageInput(Source source, std::string name)
    : source_(std::move(source)), name_(std::move(name)), buffer_(kBufferSize) {}

PackageInput::Source PackageInput::fromDescriptor(int fd) {
    return [fd](char* buffer, std::size_t size) -> ssize_t {
        for (;;) {
            ssize_t n = ::read(fd, buffer, size);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    };
}

// The first failure is the reason; what follows from it (a read error ends the source) is not.
void PackageInput::noteFailure(const std::string& reason) {
    if (failure_.empty())
        failure_ = reason;
}

// Reads once into the free end of the buffer (the source decides how much arrives).
// Returns the count, 0 at the end of the source, -1 after a failure (recorded).
ssize_t PackageInput::readSome() {
    if (sourceEnded_)
        return 0;
    ssize_t n = source_(buffer_.data() + bufferEnd_, buffer_.size() - bufferEnd_);
    if (n < 0) {
        noteFailure(name_ + ": cannot read the package: " + std::strerror(errno));
        sourceEnded_ = true;
        return -1;
    }
    if (n == 0)
        sourceEnded_ = true;
    bufferEnd_ += static_cast<std::size_t>(n);
    return n;
}

void PackageInput::readHeader() {
    for (;;) {
        const char* begin = buffer_.data();
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', bufferEnd_));
        if (newline) {
            std::string_view line(begin, static_cast<std::size_t>(newline - begin));
            auto header = PackageHeader::parse(line);
            if (!header)
                throw FatalError(name_ + ": not a file package (bad header line)");
            header_ = *header;
            bufferStart_ = line.size() + 1;
            return;
        }
        if (bufferEnd_ >= kMaxHeaderLine)
            throw FatalError(name_ + ": not a file package (no header line)");
        ssize_t n = readSome();
        if (n < 0)
            throw FatalError(failure_);
        if (n == 0)
            throw FatalError(bufferEnd_ == 0
                                 ? name_ + ": the package is empty"
                                 : name_ + ": the package is truncated in its header line");
    }
}

ssize_t PackageInput::nextChunk(const void** chunk) {
    std::uint64_t left = header_.archiveBytes - handedOut_;
    if (left == 0)
        return 0;
    if (bufferStart_ == bufferEnd_) {
        bufferStart_ = bufferEnd_ = 0;
        ssize_t n = readSome();
        if (n < 0)
            return -1;
        if (n == 0) {
            noteFailure(name_ + ": the package is truncated (" + std::to_string(handedOut_) +
                        " of " + std::to_string(header_.archiveBytes) + " archive bytes)");
            return 0;
        }
    }
    std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, bufferEnd_ - bufferStart_));
    *chunk = buffer_.data() + bufferStart_;
    crc_ = crc32Update(crc_, *chunk, size);
    bufferStart_ += size;
    handedOut_ += size;
    return static_cast<ssize_t>(size);
}

void PackageInput::finish() {
    const void* chunk;
    while (nextChunk(&chunk) > 0) {
    }
    if (failed())
        throw FatalError(failure_);
    if (crc_ != header_.crc32)
        throw FatalError(name_ + ": the package is corrupt (checksum mismatch)");
    // Padding is looked at only so far, and nothing after it is read: a source that never
    // ends (zeros without end on a pipe) cannot hold the engine.
    std::size_t looked = 0;
    for (;;) {
        for (std::size_t i = bufferStart_; i < bufferEnd_ && looked < kMaxPadding; ++i, ++looked)
            if (buffer_[i] != 0)
                throw FatalError(name_ + ": the package is corrupt (data after its end)");
        if (looked == kMaxPadding)
            return;
        bufferStart_ = bufferEnd_ = 0;
        ssize_t n = readSome();
        if (n < 0)
            throw FatalError(failure_);
        if (n == 0)
            return;
    }
}

} // namespace filepack
