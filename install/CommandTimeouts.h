// install/CommandTimeouts.h: how long the engine waits for a host before it gives up.
//
// Two settings of the run's configuration, each a number of seconds (fractions allowed):
//   ConnectTimeout      the whole set-up of a connection to a host's remote shell or remote
//                       execution service: connecting, the service's connection back for
//                       standard error, and its answer to the command (default 60);
//   CommandIdleTimeout  how long a started command, or a file read from a host, may go
//                       without taking input or giving output before it is stopped (default
//                       600). A command that keeps producing output or taking input is never
//                       cut, however long it runs.
// A missing, empty or malformed value, or one that is not above 0, gives the default. Both are
// read afresh at every use, so a run that changes its configuration sees the change.
#ifndef INSTALL_COMMANDTIMEOUTS_H
#define INSTALL_COMMANDTIMEOUTS_H

#include <chrono>
#include <string>

extern const double kDefaultConnectTimeout;     // 60
extern const double kDefaultCommandIdleTimeout; // 600

double connectTimeoutSeconds();
double commandIdleTimeoutSeconds();

// A number of seconds as the messages show it: "60", "0.5".
std::string secondsText(double seconds);
// The same with its unit: "1 second", "60 seconds", "0.5 seconds".
std::string secondsPhrase(double seconds);
// The failure of something stopped after CommandIdleTimeout: what, "for N seconds and was
// stopped (setting CommandIdleTimeout).", and when notEnded is not empty, that its end on the
// host is not confirmed and why.
std::string idleStopText(const std::string& what, const std::string& notEnded);

// The one point in time by which a bounded wait, or a sequence of them, must be done.
class Deadline {
public:
    explicit Deadline(double seconds);
    // Milliseconds left for poll(), rounded up so that a wait never ends early; 0 when over.
    int msLeft() const;

private:
    std::chrono::steady_clock::time_point end_;
};

// Waits until fd has one of events (or an error or its end), at most until deadline. Returns
// the events that came; 0 when the time ran out first; -1 when poll() failed (errno set).
int waitFor(int fd, short events, const Deadline& deadline);

// Waits until fd can be read without blocking (data, its end, or an error), at most seconds.
// false when the time ran out first.
bool waitUntilReadable(int fd, double seconds);

#endif
