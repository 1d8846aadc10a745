// DebugLog.h - the run's debug log and the run-wide objects that report into it.
//
// dbFile is the one stream that the driver and the engine write their traces
// to.  Until something is attached, everything written to it is discarded.
// The start-up opens "/tmp/kestal.sinstall" itself (with its own checks) and
// attaches the descriptor, which the log then owns and closes; tests attach
// any streambuf (not owned) to capture the log.
//
// The run-wide objects live for the whole run; they are constructed in this
// order (dbFile before t, which reports to it) and destroyed in reverse.
// Nothing may write to them from another module's static constructor.
#pragma once

#include <ostream>
#include <streambuf>

class DebugLog : public std::ostream {
public:
    /// Discards until something is attached.
    DebugLog();
    /// Flushes, and closes a descriptor the log owns.
    ~DebugLog() override;
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    /// From now on writes go to the open descriptor fd, which the log owns
    /// and closes when it is replaced or at exit.  A negative fd discards.
    /// What was written before is flushed to the previous target.
    void attachFd(int fd);
    /// From now on writes go to target (not owned; it must outlive the
    /// attachment).  Null discards.  Returns the previous target streambuf
    /// when that was one given here, else null.
    std::streambuf* attach(std::streambuf* target);
    /// Discards from now on (closing an owned descriptor).
    void discard() { attachFd(-1); }
    /// Whether writes reach anything.
    bool attached() const;

private:
    class FdBuffer;
    class NullBuffer;
    void retarget(std::streambuf* target);

    NullBuffer* null_;
    FdBuffer* fd_ = nullptr;             // owned descriptor target, when attached
    std::streambuf* borrowed_ = nullptr; // caller's target, when attached
};

class Timer;
class HostFailures;

/// The debug log.
extern DebugLog dbFile;
/// The run's timer, reporting to dbFile.
extern Timer t;
/// The failures collected per host during a check step.
extern HostFailures hostFailures;
