// install/FilePackPush.cpp: InstallHost::pushFilePack, the unpack of one file package of the
// media into its target directory with the file-package engine.
//
// A push counts as done only when the engine ran in the target directory, exited with status 0
// and wrote no fatal marker; only then is the location registered. The marker files are written
// by the unpack command itself once the engine exited 0 (one per host and install type the push
// serves), and removed again in the rare case that the error log then says the run was fatal,
// or that no answer came back to tell whether the run went through. An unpack that could not
// be started with its package touches no marker: those of an earlier installation stay.
// Every other end is said on the status channel as a failed push of that package to that host.
#include "install/FilePackPush.h"

#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/DebugLog.h"
#include "install/FilePackCommands.h"
#include "install/FilePackEngine.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallOperation.h"
#include "install/InstalledLocations.h"
#include "install/ServerBuildAnswers.h"
#include "install/ShellWord.h"
#include "install/Status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const char* const kFatalMarkers[] = {"\nFATAL.\n", "Failure: the last few lines of the error log"};
const char* const kBootstrapAnnouncement = "Hey Install: initialize ";
const int kErrorLinesShown = 12;
// The engine's report of what it removed after a fatal error, and what it left, is shown in
// full up to this many lines.
const int kCleanupLinesShown = 40;
const int kShownLineLength = 1024;
// What runCommand leaves in the output of an unpack that could not be started, or whose
// package could not be fed to it: it leaves the output as it was then.
const char* const kNotStarted = "\n(the unpack was not started)\n";

Str packageName(const FilePack& pack) {
    char name[32];
    snprintf(name, sizeof name, "FILE%d.PKT", pack.fileNo());
    return Str(name) + " (" + pack.type().myLabel() + ")";
}

void reportFailedPush(const InstallHost& host, const FilePack& pack, const Str& reason) {
    Str text = Str("\nError: the push of ") + packageName(pack) + " to " + host.name +
               " failed: " + reason;
    if (text.lastchar() != '\n')
        text += "\n";
    status((text + "\n").chars());
}

bool holdsFatalMarker(const Str& error) {
    for (const char* marker : kFatalMarkers) {
        if (error.contains(marker))
            return true;
    }
    return false;
}

// Why an unpack that came back did not install the package; "" when it did.
Str unpackFailure(const UnpackAnswer& answer, bool fatal, const Str& directory) {
    if (!answer.finished)
        return "the unpack did not run to its end (no exit status came back)";
    if (!answer.enteredDirectory)
        return Str("the target directory ") + directory + " cannot be entered";
    char number[16];
    snprintf(number, sizeof number, "%d", answer.exitStatus);
    if (fatal)
        return Str("the engine reported a fatal error (exit status ") + number + ")";
    if (answer.exitStatus == 0)
        return Str();
    if (answer.exitStatus == 126)
        return "the engine could not be run (exit status 126)";
    if (answer.exitStatus == 127)
        return "the engine was not found (exit status 127)";
    if (answer.exitStatus > 128) {
        snprintf(number, sizeof number, "%d", answer.exitStatus - 128);
        return Str("the engine was killed by signal ") + number;
    }
    return Str("the engine exited with status ") + number;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Whether a line of the engine's log says what it removed or left after a fatal error
// ("removed ...", "left ...", also after the engine's "fpdrive: " prefix).
bool isCleanupLine(const std::string& line) {
    std::string text = line;
    const std::string prefix = "fpdrive: ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    for (const char* word : {"removed", "Removed", "left ", "Left ", "left:", "Left:"})
        if (text.compare(0, strlen(word), word) == 0)
            return true;
    return false;
}

// The lines of the engine's (or the shell's) error output that explain a failed push, each shown
// once: the engine's own summary of its last lines when it wrote one (it repeats its log), else
// the last lines of the output; then what the engine said it removed or left. Lines already
// shown in the condensed script output, and the log's framing lines, are left out.
Str failureDetail(const Str& error, const Str& condensed, bool fatal) {
    const std::string all(error.chars(), static_cast<size_t>(error.length()));
    std::unordered_set<std::string> seen;
    for (const std::string& line : linesOf(std::string(condensed.chars(), condensed.length())))
        seen.insert(line);
    const std::string summary = kFatalMarkers[1];
    std::string section = all;
    size_t at = all.rfind(summary);
    if (at != std::string::npos) {
        size_t end = all.find('\n', at);
        section = end == std::string::npos ? std::string() : all.substr(end + 1);
    }

    std::vector<std::string> cleanup, reasons;
    for (const std::string& line : linesOf(all))
        if (isCleanupLine(line))
            cleanup.push_back(line.substr(0, kShownLineLength));
    for (const std::string& line : linesOf(section)) {
        if (line.empty() || line == "messages:" || line == "FATAL." ||
            line.compare(0, summary.size(), summary) == 0 || isCleanupLine(line))
            continue;
        reasons.push_back(line.substr(0, kShownLineLength));
    }
    std::string text;
    size_t first =
        reasons.size() > size_t(kErrorLinesShown) ? reasons.size() - kErrorLinesShown : 0;
    for (size_t i = first; i < reasons.size(); ++i)
        if (seen.insert(reasons[i]).second)
            text += reasons[i] + "\n";
    int listed = 0;
    for (const std::string& line : cleanup) {
        if (!seen.insert(line).second)
            continue;
        if (listed++ < kCleanupLinesShown)
            text += line + "\n";
    }
    if (listed > kCleanupLinesShown)
        text += "(and " + std::to_string(listed - kCleanupLinesShown) +
                " more lines of what the engine removed or left)\n";
    if (fatal && cleanup.empty())
        text += "(the engine did not say which files it removed)\n";
    return Str(text.data(), static_cast<int>(text.size()));
}

// One host and install type a push serves: the operation's own, then each folded into it.
struct Served {
    const InstallHost* host; // null when the run's host group does not know the name
    Str hostName;
    InstallType type;
    size_t marker; // index into the push's marker files
};

std::vector<Served> servedBy(const InstallHost& self, const InstallOperation& op, InstallType own) {
    std::vector<Served> served{{&self, self.name, own, 0}};
    for (int i = 0; i < op.files.length(); ++i) {
        const Str& name = op.files[i];
        InstallType type = i < op.sharedTypes.length() ? InstallType(op.sharedTypes[i]) : own;
        const InstallHost* host = &self;
        if (name != self.name)
            host = hostGroups.entries.empty() ? nullptr : hostGroups.getHost(name);
        served.push_back({host, name, type, 0});
    }
    return served;
}

// The marker files of the served hosts and types: one per name (the probe prefix and the type),
// the first host naming it writes it.
std::vector<MarkerFile> markersOf(const InstallHost& self, std::vector<Served>& served) {
    std::vector<MarkerFile> markers;
    for (Served& s : served) {
        Str name = self.probeFile() + s.type.myName();
        size_t i = 0;
        while (i < markers.size() && markers[i].name != name)
            ++i;
        if (i == markers.size())
            markers.push_back({name, Str("PUSHED:") + s.hostName + ":" + s.type.myName() + "\n"});
        s.marker = i;
    }
    return markers;
}

// Reports a marker file that the unpack did not write. The package is there, but later
// installations will not see this push.
void reportMarker(const InstallHost& host, const Str& directory, const MarkerFile& marker,
                  char result) {
    Str why;
    if (result == MARKER_LINKED_DIRECTORY)
        why = Str(" (") + kMarkerDirectory + " is a symbolic link; nothing is written through it)";
    else if (result == MARKER_UNSAFE_DIRECTORY)
        why = Str(" (") + kMarkerDirectory +
              " belongs to another user, or another user may write to it; nothing is written "
              "into it)";
    else if (result == MARKER_BAD_NAME)
        why = " (its name is not a plain file name)";
    Str text = Str("Error: the marker file ") + directory + "/" + kMarkerDirectory + "/" +
               marker.name + " could not be written on " + host.name + why +
               "; later installations will not see this push.\n";
    dbFile << text;
    status(text.chars());
}

// The pieces of the unpack command that do not depend on where the media is.
struct Unpack {
    Str envPrefix;
    Str directory;
    Str engine;
    Str options;
    bool viaCopy = false; // the engine is a copy on the host: copy says where
    EngineCopyPlace copy;

    std::vector<MarkerFile> markers;

    Str command(const Str& source) const {
        return unpackCommand(envPrefix, directory, engine, options, source, markers,
                             viaCopy ? &copy : nullptr);
    }
};

// Runs the unpack from wherever the media is: the target reads the image itself when it holds
// the media, else the image is streamed in from this host or relayed from the media host.
// false when the media cannot feed it, or the unpack could not be started with the package
// (reported): no engine unpacked anything then. The engine's output is shown and its error
// log condensed, and the verdict (the trailer, the engine's fatal markers) comes at their ends,
// so both are taken as far as they were kept.
bool runUnpack(InstallHost& host, const FilePack& pack, InstallHost& media, const Unpack& unpack,
               Str& output, Str& error) {
    OutputOnlyShown shown;
    Str image = pack.pathToImage();
    int previous = doNotBlock;
    doNotBlock = 1;
    output = kNotStarted;
    if (media.name == host.name) {
        dbFile << "optimized.  Remote media is same as push target." << std::endl;
        host.runCommand(unpack.command(shellQuote(image)), "", output, error,
                        InstallHost::INPUT_STRING);
    } else if (isLocal(argInfo.media.host())) {
        host.runCommand(unpack.command("-"), image, output, error, InstallHost::INPUT_FILE);
    } else if (!media.setupBufferedReadFile(image, "")) {
        doNotBlock = previous;
        status("something went wrong reading the remote file ");
        status(image.chars());
        status(". trying to continue...\n");
        reportFailedPush(host, pack,
                         Str("the package ") + image + " cannot be read on " + media.name);
        return false;
    } else {
        host.runCommand(unpack.command("-"), remoteInputHandle(&media), output, error,
                        InstallHost::INPUT_REMOTE);
    }
    doNotBlock = previous;
    if (output == kNotStarted) {
        output = "";
        if (unpack.viaCopy)
            engineCopyMayBeGone(host);
        reportFailedPush(host, pack,
                         "the unpack could not be started with the package; nothing was unpacked");
        return false;
    }
    return true;
}

} // namespace

int InstallHost::pushFilePack(const InstallOperation& op) {
    const FilePack& pack = op.getFilePack();
    if (!pack.IsValid()) {
        dbFile << "bogus media packet push!" << std::endl;
        status("Error: the definition of this entry on the media image is bad.\nCommand aborted.");
        return 0;
    }
    InstallHost* media = argInfo.media.hostObject();
    if (!media) {
        reportFailedPush(*this, pack, "the media is not reachable (it has no host object)");
        return 0;
    }
    Str reason;
    Unpack unpack;
    unpack.engine = engineOnHost(*this, pack, reason);
    if (unpack.engine.empty()) {
        reportFailedPush(*this, pack, reason);
        return 0;
    }
    unpack.viaCopy = readyEngineCopy(*this, unpack.copy);

    InstallType installType = pack.type();
    Str env = installType.myEnv();
    if (!env.empty())
        env = argInfo.config.translate(this, env);
    unpack.envPrefix = environmentPrefix(env);
    unpack.directory = op.getFsInfo().clientPath;
    unpack.options = argInfo.config.translate(this, " @unpackOptions@ ");
    std::vector<Served> served = servedBy(*this, op, installType);
    unpack.markers = markersOf(*this, served);

    Str output, error;
    if (!runUnpack(*this, pack, *media, unpack, output, error))
        return 0;

    UnpackAnswer answer = parseUnpackAnswer(output);
    if (!answer.output.empty())
        status(boundedText(answer.output).chars());

    bool fatal = false;
    Str remaining = error;
    if (!error.empty()) {
        if (error.contains(kBootstrapAnnouncement)) {
            Str client = error.after(kBootstrapAnnouncement);
            int end = client.index('\n');
            if (end >= 0)
                client = client.before(end);
            status("\nClient connected, configuring...");
            dbFile << "Bootstrap!" << client << std::endl;
            char* oid = getClientBaseOid(client.chars());
            handleBootstrap(client, Str(oid ? oid : ""), type);
            free(oid);
        } else {
            fatal = holdsFatalMarker(error);
            remaining = NonDroverSpeak(error);
            if (!remaining.empty())
                status(remaining.chars());
        }
    }

    if (!answer.finished && unpack.viaCopy)
        engineCopyMayBeGone(*this);
    Str failure = unpackFailure(answer, fatal, unpack.directory);
    if (!failure.empty()) {
        // No marker stays for a failed push: those the engine's fatal log undoes after it
        // exited 0, and, when no answer came back, every one the unpack may have written.
        std::vector<MarkerFile> written;
        for (size_t i = 0; i < unpack.markers.size(); ++i)
            if (!answer.finished ||
                (i < answer.markers.size() && answer.markers[i] == MARKER_WRITTEN))
                written.push_back(unpack.markers[i]);
        if (!written.empty()) {
            Str out, err;
            runCommand(markerRemovalCommand(unpack.directory, written), "", out, err, INPUT_STRING);
        }
        if (!error.empty()) {
            Str detail = failureDetail(error, remaining, fatal);
            if (!detail.empty())
                failure += Str(":\n") + detail;
        }
        reportFailedPush(*this, pack, failure);
        return 0;
    }

    status(" completed.\n\n");
    int succeeded = remaining.empty() ? 1 : 0;
    std::vector<bool> reported(unpack.markers.size(), false);
    for (const Served& s : served) {
        if (!s.host) {
            Str text = Str("Error: the push of ") + packageName(pack) + " also served " +
                       s.hostName + ", which this run does not know; its " + s.type.myName() +
                       " is not registered.\n";
            dbFile << text;
            status(text.chars());
            succeeded = 0;
            continue;
        }
        RegisterInstalled(s.hostName, s.host->archPathPair(s.type), s.type.myName(),
                          s.host->getType(), pack.pathToDescription(), "installed");
        char result = s.marker < answer.markers.size() ? answer.markers[s.marker]
                                                       : static_cast<char>(MARKER_NOT_WRITTEN);
        if (result != MARKER_WRITTEN) {
            succeeded = 0;
            if (!reported[s.marker])
                reportMarker(*this, unpack.directory, unpack.markers[s.marker], result);
            reported[s.marker] = true;
        }
    }
    return succeeded;
}
