// install/CommandExecution.cpp: commandOnHost and its inputs.
#include "install/CommandExecution.h"

#include "foundation/Timer.h"
#include "install/Args.h"
#include "install/CommandExecutionFeeds.h"
#include "install/CommandExecutionMarkers.h"
#include "install/CommandExecutionPump.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterFailures.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandStarterStop.h"
#include "install/CommandTimeouts.h"
#include "install/DebugLog.h"
#include "install/HostFilesRegular.h"
#include "install/KeptOutput.h"
#include "install/OwnedDescriptor.h"
#include "install/RunningCommands.h"
#include "install/ShellWord.h"
#include "install/Status.h"
#include "platform/Memory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

int doNotBlock = 0;

namespace {

const char* const no_messages = "no messages.\n";
bool brokenPipeHandlerInstalled = false;
// Live OutputOnlyShown objects.
int outputOnlyShown = 0;

void showStatus(const char* text) {
    status(text);
}

Str toStr(const std::string& text) {
    return Str(text.data(), static_cast<int>(text.size()));
}

// Closes a started command that will not be run to its end and waits for its child.
void abandon(const CommandDescriptors& fds, pid_t child) {
    if (fds.in >= 0 && fds.in != fds.out)
        my_close(fds.kind, fds.in);
    if (fds.out >= 0)
        my_close(fds.kind, fds.out);
    if (fds.err >= 0)
        my_close(fds.kind, fds.err);
    if (child > 0)
        reapChild(child);
}

CommandPump makePump() {
    CommandPump pump(dbFile);
    pump.setPolled(doNotBlock != 0, [] {
        status(".");
        mySleep(1);
    });
    pump.setPassHook(pollPassHook);
    pump.setIdleTimeout(commandIdleTimeoutSeconds());
    return pump;
}

// A command that went silent, given up by the pump and ended: the host gets a failure that says
// so. notEnded is what is known when its end on the host is not confirmed, else "". Returns the
// text for the command's error, with its line end.
Str reportStalledCommand(const Str& host, const std::string& notEnded) {
    std::string text = idleStopText("A command took no input and gave no output", notEnded);
    dbFile << "command on " << host << " stopped: " << text.c_str() << std::endl;
    recordHostText(host, text.c_str());
    return Str(text.c_str()) + "\n";
}

// A command whose output or error was cut where its answer is needed: the host gets a failure
// that says so. stopped tells that it was ended once more arrived than is kept (notEnded as for
// reportStalledCommand), else it ran to its end. Returns the text for the command's error, with
// its line end.
Str refuseCutOutput(const Str& host, const KeptOutput& out, const KeptOutput& err, bool stopped,
                    const std::string& notEnded) {
    std::string text;
    if (!stopped) {
        text = "A command wrote " + std::to_string(out.total()) +
               " bytes on its standard output and " + std::to_string(err.total()) +
               " on its standard error, more than the " + std::to_string(out.limit()) +
               " kept of each, and its answer was not used.";
    } else {
        text = "A command wrote more than the " + std::to_string(out.limit()) +
               " bytes kept of its standard " + (out.cut() ? "output" : "error") +
               " and was stopped there";
        if (!notEnded.empty())
            text += "; its end on the host is not confirmed: " + notEnded;
        text += "; its answer was not used.";
    }
    dbFile << "command on " << host << " failed: " << text.c_str() << std::endl;
    recordHostText(host, text.c_str());
    return Str(text.c_str()) + "\n";
}

// A descriptor of our own for a remote command's standard-error connection, which the pump
// closes with the rest: the way to ask the host to end the command for as long as the call
// runs (when the pump gives it up, or on a signal that ends the installer). -1 for a local
// command.
int signalConnectionOf(const CommandDescriptors& fds) {
    return fds.kind == TRANSPORT_REMOTE && fds.err >= 0 ? fcntl(fds.err, F_DUPFD_CLOEXEC, 0) : -1;
}

// A private directory for the standard error of an input pipe's shell command.
class PipeErrorFile {
public:
    PipeErrorFile() {
        char templ[] = "/tmp/install-pipe.XXXXXX";
        if (mkdtemp(templ)) {
            directory_ = templ;
            path_ = directory_ + "/stderr";
        }
    }
    ~PipeErrorFile() {
        if (!path_.empty()) {
            unlink(path_.c_str());
            rmdir(directory_.c_str());
        }
    }
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // The file as KeptOutput keeps it; empty when it cannot be opened.
    std::string contents() const {
        KeptOutput text;
        FILE* file = fopen(path_.c_str(), "r");
        if (!file)
            return text.text();
        char block[16384];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            text.append(block, n);
        fclose(file);
        return text.text();
    }

private:
    std::string directory_;
    std::string path_;
};

// Each returns false when the input could not be supplied (the command is then abandoned).

bool runWithPipe(const Str& host, const Str& input, const CommandDescriptors& fds,
                 CommandPump& pump, KeptOutput& out, KeptOutput& err, Str& pipeError) {
    if (input.empty()) {
        dbFile << "Empty pipe command!" << std::endl;
        return false;
    }
    PipeErrorFile errorFile;
    if (!errorFile.ok()) {
        int error = errno;
        dbFile << "local input pipe command failed. errno = " << error << " " << strerror(error)
               << std::endl;
        recordHostFailure(host, 103, Str(strerror(error)));
        return false;
    }
    Str pipeCommand = Str("(") + input + ") 2>" + shellQuote(errorFile.path().c_str());
    dbFile << "\nPopen command: " << keyClean(pipeCommand) << std::endl;
    errno = 0;
    FILE* stream = popen(pipeCommand.chars(), "r");
    if (!stream || ferror(stream)) {
        int error = errno;
        if (stream)
            pclose(stream);
        dbFile << "local input pipe command failed. errno = " << error << " " << strerror(error)
               << std::endl;
        recordHostFailure(host, 103, Str(strerror(error)));
        return false;
    }
    StreamFeed feed(stream, dbFile, showStatus);
    pump.run(fds, feed, out, err);
    feed.report();
    pclose(stream);
    std::string text = errorFile.contents();
    if (!text.empty() && text != no_messages)
        pipeError = Str("standard error from input pipe:\n===\n") + toStr(text) + "===\n";
    return true;
}

bool runWithFile(const Str& host, const Str& input, const CommandDescriptors& fds,
                 CommandPump& pump, KeptOutput& out, KeptOutput& err) {
    if (input.empty()) {
        dbFile << "Empty input file!" << std::endl;
        status("Input file name not specified for command.\n");
        return false;
    }
    dbFile << "\nSending file " << input << std::endl;
    // Only a regular file: a FIFO in its place would block the open and every read.
    std::string why;
    int fd = openRegularFile(input.chars(), why);
    FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!file) {
        int error = errno;
        if (fd >= 0) {
            why = strerror(error);
            close(fd);
        }
        if (why == kNotARegularFile)
            dbFile << "local file input command failed: " << input << " is not a regular file"
                   << std::endl;
        else
            dbFile << "local file input command failed. errno = " << error << " " << why.c_str()
                   << std::endl;
        Str shown = recordHostFailure(host, 104, input, Str(why.c_str()));
        status(shown.chars());
        return false;
    }
    StreamFeed feed(file, dbFile, showStatus);
    pump.run(fds, feed, out, err);
    feed.report();
    fclose(file);
    return true;
}

bool runWithRemote(const Str& input, const CommandDescriptors& fds, CommandPump& pump,
                   KeptOutput& out, KeptOutput& err) {
    InstallHost* media = hostForRemoteInput(input);
    if (!media) {
        dbFile << "Bad remote file send!" << std::endl;
        return false;
    }
    {
        RemoteFeed feed([media](char*& chunk) { return media->contBufferedRead(chunk); },
                        [](char* chunk) { mg_free(chunk); }, dbFile, showStatus);
        pump.run(fds, feed, out, err);
        feed.report();
    }
    media->cleanupBufferedReadStuff();
    return true;
}

void runWithString(const Str& input, const CommandDescriptors& fds, CommandPump& pump,
                   KeptOutput& out, KeptOutput& err) {
    if (!input.empty())
        dbFile << "\ninput:\n" << keyClean(input) << std::endl;
    StringFeed feed(input.chars(), static_cast<size_t>(input.length()), dbFile);
    pump.run(fds, feed, out, err);
}

} // namespace

Str genericRemoteWrapper(const Str& command) {
    return argInfo.config.translate(nullptr, "@defaultPath@") + ";echo " + BEG_OF_STREAM + ";" +
           command + "; echo; echo " + END_OF_STREAM;
}

void commandOnHost(const Str& host, const Str& wrapped, AccessMethod access, const char* password,
                   const Str& input, Str& output, Str& error, InstallHost::InputType inputType) {
    error = "";
    t.report("Before Command");
    installBrokenPipeHandler();

    CommandDescriptors fds;
    pid_t child = 0;
    // A signal that ended the installer after the start and before the entry below would leave
    // the command running: it waits until the entry is made.
    std::optional<EndingSignalsHeld> signalsHeld(std::in_place);
    fds.kind = startCommand(host, wrapped, access, password, &fds.in, &fds.out, &fds.err, &child,
                            &fds.watched);
    if (fds.kind == TRANSPORT_NONE) {
        dbFile << "startCommand failure" << std::endl;
        return;
    }

    OwnedDescriptor signalConnection(signalConnectionOf(fds));
    RunningCommand running(fds.kind, child, signalConnection.get());
    signalsHeld.reset();
    KeptOutput raw, rawError;
    Str pipeError;
    bool supplied = true;
    CommandPump pump = makePump();
    pump.setStopWhenCut(outputOnlyShown == 0);
    // A command that the pump gives up on is ended with everything it started, before its
    // connections are closed: a local one's process group is killed and its pipes awaited, a
    // remote one is ended on the host through our own hold on its standard-error connection.
    std::string notEnded;
    pump.setGiveUp([&] {
        int err = fds.kind == TRANSPORT_LOCAL ? fds.err : signalConnection.get();
        stopCommand(fds.kind, fds.out, err, child, connectTimeoutSeconds(), notEnded);
    });
    switch (inputType) {
    case InstallHost::INPUT_PIPE:
        supplied = runWithPipe(host, input, fds, pump, raw, rawError, pipeError);
        break;
    case InstallHost::INPUT_FILE:
        supplied = runWithFile(host, input, fds, pump, raw, rawError);
        break;
    case InstallHost::INPUT_REMOTE:
        supplied = runWithRemote(input, fds, pump, raw, rawError);
        break;
    default:
        runWithString(input, fds, pump, raw, rawError);
        break;
    }
    if (!supplied) {
        abandon(fds, child);
        return;
    }
    Str stalled;
    if (pump.timedOut())
        stalled = reportStalledCommand(host, notEnded);

    if (fds.kind == TRANSPORT_LOCAL) {
        dbFile << "waiting for child..." << std::endl;
        reapChild(child);
        dbFile << "...finished waiting." << std::endl;
    }

    error = pipeError + toStr(rawError.text()) + stalled;
    bool cut = raw.cut() || rawError.cut();
    if (cut)
        dbFile << "Kept both ends of the command's output (" << raw.total() << " bytes) and error ("
               << rawError.total() << " bytes), " << raw.limit() << " bytes of each." << std::endl;
    std::string rawText = raw.text(), own;
    if (cut && outputOnlyShown == 0) {
        error += refuseCutOutput(host, raw, rawError, pump.cutShort(), notEnded);
        output = "";
    } else if (extractMarkedOutput(rawText, own)) {
        output = toStr(own);
    } else {
        dbFile << "Remote side did not properly run our command.\n" << toStr(rawText) << std::endl;
        output = "";
    }
    if (!output.empty())
        dbFile << "\noutput:\n" << output << std::endl;
    if (!error.empty())
        dbFile << "stderr: " << error << std::endl;
    t.report((Str("Command on host ") + host + " finished.").chars());
    dbFile << std::endl;
}

void readCommandOutput(int out, int err, char*, int, Str& output, Str& error, int kind) {
    CommandDescriptors fds;
    fds.kind = kind;
    fds.out = out;
    fds.err = err;
    EmptyFeed none;
    KeptOutput rawOut, rawError;
    makePump().run(fds, none, rawOut, rawError);
    output += toStr(rawOut.text());
    error += toStr(rawError.text());
}

OutputOnlyShown::OutputOnlyShown() {
    ++outputOnlyShown;
}

OutputOnlyShown::~OutputOnlyShown() {
    --outputOnlyShown;
}

void brokenPipeHandler(int) {
    dbFile << "Caught broken pipe!" << std::endl;
}

void installBrokenPipeHandler() {
    if (brokenPipeHandlerInstalled)
        return;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = brokenPipeHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGPIPE, &action, nullptr) == 0)
        brokenPipeHandlerInstalled = true;
}

__attribute__((weak)) void mySleep(int) {}
__attribute__((weak)) void pollPassHook() {}
