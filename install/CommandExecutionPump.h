// install/CommandExecutionPump.h: the one poll() loop that feeds a started command's standard
// input and drains its standard output and standard error together.
//
// Feeding the whole input before reading, or reading all of standard output before standard
// error, hangs as soon as a command fills the pipe or socket buffer that nobody drains; this
// loop serves all three directions as each becomes ready, so a chatty command never stalls.
// The pump borrows the descriptors for the length of run(): it closes the input when the feed
// is exhausted or a write fails, and closes output and error when both have ended. Waiting for
// a local child is the caller's business. What is kept of output and error is bounded
// (KeptOutput.h): a command that writes without end costs time, never memory.
#ifndef INSTALL_COMMANDEXECUTIONPUMP_H
#define INSTALL_COMMANDEXECUTIONPUMP_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

#include "install/KeptOutput.h"

// Transport kinds of a started command.
enum CommandTransport { TRANSPORT_NONE = 0, TRANSPORT_LOCAL = 1, TRANSPORT_REMOTE = 2 };

// The three descriptors of a started command. For a remote command input and output are the
// same socket and error is the secondary socket of the remote service. watched tells a command
// run through the remote execution service, whose watcher on the host reads the error
// connection until it is let go (remoteExecCommand, CommandStarterStop.h).
struct CommandDescriptors {
    int kind = TRANSPORT_NONE;
    int in = -1;
    int out = -1;
    int err = -1;
    bool watched = false;
};

// Where a command's standard input comes from: hands out chunks until it is exhausted.
class InputFeed {
public:
    virtual ~InputFeed() = default;
    // Points data at the next chunk and returns its size; 0 when the input is exhausted.
    // The chunk stays valid until the next call.
    virtual size_t nextChunk(const char*& data) = 0;
    // The command stopped taking input (a write failed) after `sent` bytes of the feed.
    virtual void writeFailed(size_t sent) { (void)sent; }
    // Every chunk was written; `sent` bytes in all.
    virtual void finished(size_t sent) { (void)sent; }
};

// An input that is exhausted at once.
class EmptyFeed : public InputFeed {
public:
    size_t nextChunk(const char*&) override { return 0; }
};

class CommandPump {
public:
    // Seconds on a monotonic clock; replaceable so that tests can drive polled mode.
    using Clock = std::function<double()>;
    // Called in polled mode about once a second while the command has not finished.
    using Tick = std::function<void()>;

    // log receives the loop's trace lines ("stdout read 12 bytes." ...): of a long run only the
    // first and the last 16 KiB, with the count of what was left out between.
    explicit CommandPump(std::ostream& log);

    // Polled mode: poll() waits at most about 100 ms per pass and `tick` runs about once a
    // second of the clock; otherwise poll() waits until a descriptor is ready.
    void setPolled(bool polled, Tick tick);
    // Polled mode: `pass` runs after every pass that leaves the command unfinished (a point
    // where the caller may hand the processor to other cooperative threads).
    void setPassHook(Tick pass) { pass_ = std::move(pass); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Stops waiting for the command once `seconds` of the clock have passed in which it took
    // no input and gave no output (0, the default: wait as long as it takes). Time spent in
    // the feed's nextChunk counts as progress: the feed bounds its own waits.
    void setIdleTimeout(double seconds) { idleSeconds_ = seconds; }
    // Stops reading as soon as more arrived on output or error than is kept of it (then
    // cutShort() is true): for a command whose answer is of no use unless it is whole.
    void setStopWhenCut(bool stop) { stopWhenCut_ = stop; }
    // Called once run() has given up on the command (timedOut() or cutShort()), before it
    // closes the descriptors: where the command is ended while its connections are still open.
    void setGiveUp(Tick giveUp) { giveUp_ = std::move(giveUp); }

    // Runs until the input is done and both output and error have ended, or until the idle
    // timeout stops it (then timedOut() is true and the debug log says so). Appends what the
    // command wrote to out and err, which keep both ends of a stream longer than their limit.
    // Lets the watcher of a watched command go once its output has ended, so that the error
    // connection can end too. Closes every descriptor of fds.
    void run(const CommandDescriptors& fds, InputFeed& feed, KeptOutput& out, KeptOutput& err);
    // Whether the last run() was stopped by the idle timeout.
    bool timedOut() const { return timedOut_; }
    // Whether the last run() stopped reading because more arrived than is kept.
    bool cutShort() const { return cutShort_; }

private:
    std::ostream& log_;
    bool polled_ = false;
    Tick tick_;
    Tick pass_;
    Tick giveUp_;
    Clock clock_;
    double idleSeconds_ = 0;
    bool timedOut_ = false;
    bool stopWhenCut_ = false;
    bool cutShort_ = false;
};

// Closes the input of a command: a local pipe is closed, a remote socket shut down for
// sending, so that the remote command sees the end of its input while its output still comes.
void closeCommandInput(int kind, int fd);

#endif
