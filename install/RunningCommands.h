// install/RunningCommands.h: the commands this process runs right now, in a table that a signal
// handler may read, so that the installer ends them before it ends itself on SIGINT, SIGTERM or
// SIGHUP.
//
// A local command leads a process group of its own, which a signal sent to the installer
// alone (or to its terminal's foreground group) does not reach; a remote command goes on on its
// host when its connections close. An entry holds a local command's process group, or a
// descriptor of the caller's for a remote command's standard-error connection, on which the
// stop goes as stopCommand sends it (RemoteStop.h). The caller owns that descriptor and keeps it
// open for as long as the entry lives. The table has a fixed number of entries and is read and
// written without locks; a command that finds it full is not ended by a signal (the debug log
// says so). A command runs from the moment it is started, so the caller holds the signals back
// (EndingSignalsHeld) from before the start until its entry is made: one that came between would
// end the installer and leave the command running.
#ifndef INSTALL_RUNNINGCOMMANDS_H
#define INSTALL_RUNNINGCOMMANDS_H

#include <csignal>
#include <sys/types.h>

// Holds back SIGINT, SIGTERM and SIGHUP for as long as the object lives; one that comes
// meanwhile is handled as soon as the object goes, which puts back the signal mask that was
// there before. The mask is the process's: a cooperative thread that runs meanwhile runs with
// the signals held too. The set-up of a remote command lasts at most ConnectTimeout, and so
// does the hold across it. A program started meanwhile is not to keep the hold: it is given
// maskOutsideHold().
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The signal mask that every program this process starts is given: the one in force before the
// first EndingSignalsHeld still alive was made, or the present one while none lives.
sigset_t maskOutsideHold();

// An entry of the table for as long as the object lives.
class RunningCommand {
public:
    // kind as startCommand returned it; group the local command's process id (it leads its
    // group), stopConnection the remote command's descriptor. A command of no known kind, or
    // without its group or descriptor, makes no entry.
    RunningCommand(int kind, pid_t group, int stopConnection);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

private:
    int slot_;
};

// Installs the handler of SIGINT, SIGTERM and SIGHUP (each that is not ignored; an ignored one
// stays ignored). On the first of them it kills every local command's process group, sends the
// stop on every remote command's connection, waits for the remote sides to close those
// connections (at most the ConnectTimeout that held when the command was entered, or until
// another of these signals arrives), and then ends the program with the signal's own default
// action, so that its exit status tells the signal. The handler does only what a signal
// handler may.
void endCommandsOnSignals();

#endif
