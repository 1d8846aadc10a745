// install/CommandExecutionPump.cpp: the poll() loop behind every command run on a host.
#include "install/CommandExecutionPump.h"

#include "install/CommandStarter.h"
#include "install/CommandTimeouts.h"
#include "install/RemoteStop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const size_t kReadSize = 16384 - 1;
const int kPolledWaitMs = 100;
const double kTickSeconds = 1.0;

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void setNonBlocking(int fd) {
    if (fd < 0)
        return;
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The loop's trace of one command in the debug log, kept as a command's output is: its first
// half goes out as it comes, the rest when the run ends, cut as KeptOutput cuts it (its last
// half after the note on what was left out between), so that a command that reads and writes
// for ever costs the log a bounded share.
class BoundedTrace {
public:
    static const size_t kTraceBytes = 32768;

    explicit BoundedTrace(std::ostream& log) : log_(log), kept_(kTraceBytes) {}

    // Adds text to the trace; what of it falls in the first half goes out at once.
    void add(const std::string& text) {
        kept_.append(text);
        size_t room = written_ < kTraceBytes / 2 ? kTraceBytes / 2 - written_ : 0;
        size_t toHead = std::min(text.size(), room);
        if (toHead > 0) {
            log_.write(text.data(), static_cast<std::streamsize>(toHead));
            log_.flush();
            written_ += toHead;
        }
    }

    // Writes what is kept of the trace after the first half.
    void finish() {
        std::string all = kept_.text();
        if (all.size() > written_) {
            log_.write(all.data() + written_, static_cast<std::streamsize>(all.size() - written_));
            log_.flush();
        }
        written_ = all.size();
    }

private:
    std::ostream& log_;
    KeptOutput kept_;
    size_t written_ = 0; // bytes of kept_.text() in the log already
};

// One stream the command writes to: reads what is there and says whether it has ended.
struct OutputStream {
    int fd;
    const char* name;    // "stdout" or "stderr"
    char wouldBlockMark; // logged when a ready descriptor had nothing after all
    KeptOutput* text;
    bool open;

    // Whether the command made progress: data, or the end of the stream.
    bool readOnce(int kind, BoundedTrace& log, char* buffer) {
        ssize_t n = my_read(kind, fd, buffer, kReadSize);
        if (n > 0) {
            text->append(buffer, static_cast<size_t>(n));
            log.add(std::string(name) + " read " + std::to_string(n) + " bytes.\n");
            return true;
        }
        if (n == 0) {
            log.add(std::string("0 byte read of ") + name + "\n");
            open = false;
            return true;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            log.add(std::string(1, wouldBlockMark));
            return false;
        }
        log.add(std::string("read() error on ") + name + ": " + std::to_string(errno) + "\n");
        open = false;
        return true;
    }
};

} // namespace

void closeCommandInput(int kind, int fd) {
    if (fd < 0)
        return;
    if (kind == TRANSPORT_REMOTE)
        shutdown(fd, SHUT_WR);
    else
        my_close(kind, fd);
}

CommandPump::CommandPump(std::ostream& log) : log_(log), clock_(monotonicSeconds) {}

void CommandPump::setPolled(bool polled, Tick tick) {
    polled_ = polled;
    tick_ = std::move(tick);
}

void CommandPump::run(const CommandDescriptors& fds, InputFeed& feed, KeptOutput& out,
                      KeptOutput& err) {
    setNonBlocking(fds.in);
    setNonBlocking(fds.out);
    setNonBlocking(fds.err);

    OutputStream streams[2] = {{fds.out, "stdout", 'X', &out, fds.out >= 0},
                               {fds.err, "stderr", 'E', &err, fds.err >= 0}};
    bool inputOpen = fds.in >= 0;
    bool watcherReleased = false;
    BoundedTrace trace(log_);
    const char* pending = nullptr;
    size_t pendingLength = 0;
    size_t sent = 0;
    char buffer[16384];
    double lastTick = clock_();
    double lastProgress = lastTick;
    timedOut_ = false;
    cutShort_ = false;
    // How long poll() may wait before the idle timeout is due, in milliseconds; -1 for ever.
    auto idleWaitMs = [&]() {
        if (idleSeconds_ <= 0)
            return -1;
        double left = lastProgress + idleSeconds_ - clock_();
        if (left <= 0)
            return 0;
        return left * 1000 >= INT_MAX ? INT_MAX : static_cast<int>(std::ceil(left * 1000));
    };

    // The clock is read for progress only when there is a timeout to keep.
    auto noteProgress = [&]() {
        if (idleSeconds_ > 0)
            lastProgress = clock_();
    };

    auto endInput = [&]() {
        closeCommandInput(fds.kind, fds.in);
        inputOpen = false;
    };

    while (inputOpen || streams[0].open || streams[1].open) {
        if (inputOpen && pendingLength == 0) {
            pendingLength = feed.nextChunk(pending);
            noteProgress();
            if (pendingLength == 0) {
                endInput();
                feed.finished(sent);
            }
        }

        pollfd polls[3];
        int count = 0;
        int inputSlot = -1;
        int streamSlot[2] = {-1, -1};
        if (inputOpen) {
            inputSlot = count;
            polls[count++] = {fds.in, POLLOUT, 0};
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].open) {
                streamSlot[i] = count;
                polls[count++] = {streams[i].fd, POLLIN, 0};
            }
        }
        if (count == 0)
            break;

        int wait = idleWaitMs();
        if (polled_ && (wait < 0 || wait > kPolledWaitMs))
            wait = kPolledWaitMs;
        int ready = poll(polls, count, wait);
        if (ready < 0 && errno != EINTR) {
            trace.add("poll() error: " + std::to_string(errno) + "\n");
            break;
        }

        if (ready > 0 && inputSlot >= 0 && polls[inputSlot].revents != 0) {
            ssize_t written = my_write(fds.kind, fds.in, pending, pendingLength);
            if (written > 0) {
                noteProgress();
                pending += written;
                pendingLength -= static_cast<size_t>(written);
                sent += static_cast<size_t>(written);
            } else if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                endInput();
                pendingLength = 0;
                feed.writeFailed(sent);
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (ready > 0 && streamSlot[i] >= 0 && polls[streamSlot[i]].revents != 0 &&
                streams[i].readOnce(fds.kind, trace, buffer))
                noteProgress();
        }
        // The service's shell holds the output until nothing of the command holds its standard
        // error either: everything of the command has ended, and its watcher goes too.
        if (fds.watched && !streams[0].open && !watcherReleased && streams[1].open) {
            releaseRemoteWatcher(fds.err);
            watcherReleased = true;
        }

        bool unfinished = inputOpen || streams[0].open || streams[1].open;
        if (unfinished && stopWhenCut_ && (out.cut() || err.cut())) {
            trace.add("more output than is kept of it: the command is abandoned\n");
            cutShort_ = true;
            break;
        }
        if (unfinished && idleSeconds_ > 0 && clock_() - lastProgress >= idleSeconds_) {
            trace.add("no input taken and no output given for " + secondsPhrase(idleSeconds_) +
                      ": the command is abandoned\n");
            timedOut_ = true;
            break;
        }

        if (polled_ && (inputOpen || streams[0].open || streams[1].open)) {
            double now = clock_();
            if (now - lastTick >= kTickSeconds) {
                lastTick = now;
                if (tick_)
                    tick_();
            }
            if (pass_)
                pass_();
        }
    }

    trace.finish();
    // A command given up on is ended while its connections are still open.
    if ((timedOut_ || cutShort_) && giveUp_)
        giveUp_();
    if (inputOpen)
        closeCommandInput(fds.kind, fds.in);
    // A remote command's input is its output socket, which is closed here once.
    if (fds.out >= 0)
        my_close(fds.kind, fds.out);
    if (fds.err >= 0 && fds.err != fds.out)
        my_close(fds.kind, fds.err);
}
