// install/FilePackPush.cpp: InstallHost::pushFilePack, the unpack of one file package of the
// media into its target directory with the file-package engine.
//
// A push counts as done only when the engine ran in the target directory, exited with status 0
// and wrote no fatal marker; only then is the location registered and its marker written.
// Every other end is said on the status channel as a failed push of that package to that host.
#include "install/FilePackPush.h"

#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/DebugLog.h"
#include "install/FilePackCommands.h"
#include "install/FilePackEngine.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallOperation.h"
#include "install/InstalledLocations.h"
#include "install/ServerBuildAnswers.h"
#include "install/ShellWord.h"
#include "install/Status.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

const char* const kFatalMarkers[] = {"\nFATAL.\n", "Failure: the last few lines of the error log"};
const char* const kBootstrapAnnouncement = "Hey Install: initialize ";
const int kErrorLinesShown = 12;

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

// The last lines of an error text, for a failure line.
Str lastLines(const Str& text, int count) {
    int at = text.length();
    if (at > 0 && text[at - 1] == '\n')
        --at;
    while (at > 0) {
        int newline = text.index('\n', at - text.length() - 1);
        if (newline < 0) {
            at = 0;
            break;
        }
        at = newline;
        if (--count == 0) {
            ++at;
            break;
        }
    }
    return Str(text.chars() + at, text.length() - at);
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

// Writes the marker file that tells later scouts the type was pushed here. 1 when written.
int writeMarker(const InstallHost& host, InstallType type) {
    dbFile << "Adjusting probe file..." << std::endl;
    Str location = host.archPath(type, '/');
    Str directory = location + "/.installed";
    Str file = host.probeFile() + type.myName();
    int written = 0;
    if (location.empty()) {
        dbFile << "No location for the marker file of " << type.myName() << std::endl;
    } else {
        written = host.createFile(directory, file,
                                  Str("PUSHED:") + host.name + ":" + type.myName() + "\n", 1);
    }
    if (!written) {
        Str text = Str("Error: the marker file ") + directory + "/" + file +
                   " could not be written on " + host.name +
                   "; later installations will not see this push.\n";
        dbFile << text;
        status(text.chars());
    }
    dbFile << "Done adjusting probe file." << std::endl;
    return written;
}

// The pieces of the unpack command that do not depend on where the media is.
struct Unpack {
    Str envPrefix;
    Str directory;
    Str engine;
    Str options;

    Str command(const Str& source) const {
        return unpackCommand(envPrefix, directory, engine, options, source);
    }
};

// Runs the unpack from wherever the media is: the target reads the image itself when it holds
// the media, else the image is streamed in from this host or relayed from the media host.
// false when the media cannot feed it (reported).
bool runUnpack(InstallHost& host, const FilePack& pack, InstallHost& media, const Unpack& unpack,
               Str& output, Str& error) {
    Str image = pack.pathToImage();
    int previous = doNotBlock;
    doNotBlock = 1;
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

    InstallType installType = pack.type();
    Str env = installType.myEnv();
    if (!env.empty())
        env = argInfo.config.translate(this, env);
    unpack.envPrefix = environmentPrefix(env);
    unpack.directory = op.getFsInfo().clientPath;
    unpack.options = argInfo.config.translate(this, " @unpackOptions@ ");

    Str output, error;
    if (!runUnpack(*this, pack, *media, unpack, output, error))
        return 0;

    UnpackAnswer answer = parseUnpackAnswer(output);
    if (!answer.output.empty())
        status(answer.output.chars());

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

    Str failure = unpackFailure(answer, fatal, unpack.directory);
    if (!failure.empty()) {
        if (!error.empty())
            failure += Str(":\n") + lastLines(error, kErrorLinesShown);
        reportFailedPush(*this, pack, failure);
        return 0;
    }

    status(" completed.\n\n");
    RegisterInstalled(name, archPathPair(installType), installType.myName(), type,
                      pack.pathToDescription(), "installed");
    int marked = writeMarker(*this, installType);
    return remaining.empty() && marked ? 1 : 0;
}
