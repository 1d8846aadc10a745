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

#include <string>

extern const double kDefaultConnectTimeout;     // 60
extern const double kDefaultCommandIdleTimeout; // 600

double connectTimeoutSeconds();
double commandIdleTimeoutSeconds();

// A number of seconds as the messages show it: "60", "0.5".
std::string secondsText(double seconds);
// The same with its unit: "1 second", "60 seconds", "0.5 seconds".
std::string secondsPhrase(double seconds);

// Waits until fd can be read without blocking (data, its end, or an error), at most seconds.
// false when the time ran out first.
bool waitUntilReadable(int fd, double seconds);

#endif
