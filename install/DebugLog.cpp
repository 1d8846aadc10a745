// DebugLog.cpp - the debug log stream and the run-wide objects.
#include "install/DebugLog.h"

#include "foundation/Timer.h"
#include "install/HostFailure.h"

#include <cerrno>
#include <unistd.h>

// Writes to an owned descriptor through a buffer; short writes and
// interrupted writes are retried, a failing descriptor drops the text.
class DebugLog::FdBuffer : public std::streambuf {
public:
    explicit FdBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~FdBuffer() override {
        sync();
        ::close(fd_);
    }

protected:
    int overflow(int c) override {
        drain();
        if (c != traits_type::eof()) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        drain();
        return 0;
    }

private:
    void drain() {
        const char* next = pbase();
        while (next < pptr()) {
            ssize_t written = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break; // the log is lost, the run goes on
            next += written;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
    }

    int fd_;
    char buffer_[4096];
};

class DebugLog::NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

DebugLog::DebugLog() : std::ostream(nullptr), null_(new NullBuffer) {
    rdbuf(null_);
}

DebugLog::~DebugLog() {
    flush();
    rdbuf(null_);
    delete fd_;
    delete null_;
}

void DebugLog::retarget(std::streambuf* target) {
    flush();
    rdbuf(target);
    clear();
}

void DebugLog::attachFd(int fd) {
    FdBuffer* previous = fd_;
    fd_ = fd >= 0 ? new FdBuffer(fd) : nullptr;
    borrowed_ = nullptr;
    retarget(fd_ ? static_cast<std::streambuf*>(fd_) : null_);
    delete previous;
}

std::streambuf* DebugLog::attach(std::streambuf* target) {
    std::streambuf* previous = borrowed_;
    FdBuffer* owned = fd_;
    fd_ = nullptr;
    borrowed_ = target;
    retarget(target ? target : null_);
    delete owned;
    return previous;
}

bool DebugLog::attached() const {
    return rdbuf() != null_;
}

// Construction order matters: t reports to dbFile, and the failure list
// logs there.
HostFailures hostFailures;
DebugLog dbFile;
Timer t(dbFile);
