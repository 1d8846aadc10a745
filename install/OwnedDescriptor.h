// install/OwnedDescriptor.h: a file descriptor that is closed when its holder goes, unless it
// was handed on.
//
// The holder owns the descriptor it was given (or reset to) until release() hands it to the
// caller, who closes it from then on.
#ifndef INSTALL_OWNEDDESCRIPTOR_H
#define INSTALL_OWNEDDESCRIPTOR_H

#include <unistd.h>

class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : fd_(fd) {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    // The descriptor held; -1 for none.
    int get() const { return fd_; }
    // Closes the descriptor held, if any, and holds fd instead.
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor held to the caller and holds none.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

#endif
