// install/EngineFetch.cpp: fetching the bundle's engine from a media host that is another
// machine into a private local directory.
#include "install/EngineFetch.h"

#include "foundation/Any.h"
#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FilePackEngine.h"
#include "install/HostIdentity.h"
#include "install/InstallCatalogMessage.h"
#include "install/InstallHost.h"
#include "install/OwnFile.h"
#include "install/PathBelow.h"
#include "install/ShellWord.h"
#include "install/Status.h"
#include "platform/Memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The marker that the echo of engineSizeCommand prints and parseEngineSize searches for. As an
// array, its length is known from sizeof (minus the terminating NUL), which parseEngineSize uses
// to step past it.
const char kSizeWord[] = "ENGINE_SIZE=";

// One fetched engine: where it came from and the local directory that serves as its bundle.
struct FetchedEngine {
    Str mediaHost;
    Str bundle;         // on the media host
    Str engineInBundle; // the engine's path below bundle and below directory
    Str directory;      // the local bundle, made for this engine alone
};

std::vector<FetchedEngine>& fetchedEngines() {
    // Allocated once and never deleted, so no static destructor ever runs on the list.
    // fetchedBundle and removeFetchedEngines share it.
    static std::vector<FetchedEngine>* engines = new std::vector<FetchedEngine>;
    return *engines;
}

// The path's components, or an empty list when one of them is empty, "." or "..": the engine
// must land inside the directory made for it.
std::vector<Str> pathComponents(const Str& path) {
    std::vector<Str> parts;
    int start = 0;
    // The loop runs up to i == length so that the last component, which has no slash after it, is
    // cut too. "bin/a/fpdrive" gives bin, a, fpdrive. "/x", "a//b", "a/../b" and "" all give an
    // empty list.
    for (int i = 0; i <= path.length(); ++i) {
        if (i < path.length() && path.chars()[i] != '/')
            continue;
        Str part(path.chars() + start, i - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

// The directories below directory that lead to the engine, outermost first.
std::vector<Str> engineDirectories(const Str& directory, const std::vector<Str>& parts) {
    std::vector<Str> dirs;
    Str at = directory;
    // Stopping one short of the end leaves out the engine file itself. Directory /tmp/fpdrive.Ab12
    // with parts bin, a, fpdrive gives /tmp/fpdrive.Ab12/bin, then /tmp/fpdrive.Ab12/bin/a.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        at += Str("/") + parts[i];
        dirs.push_back(at);
    }
    return dirs;
}

void removeFetched(const FetchedEngine& fetched) {
    std::vector<Str> dirs =
        engineDirectories(fetched.directory, pathComponents(fetched.engineInBundle));
    // The file goes first and the directories go innermost first, because rmdir removes only empty
    // directories. Failures are ignored, so whatever a partial fetch made is removed as far as it
    // exists.
    unlink((fetched.directory + "/" + fetched.engineInBundle).chars());
    for (size_t i = dirs.size(); i-- > 0;)
        rmdir(dirs[i].chars());
    rmdir(fetched.directory.chars());
}

// Streams path on media into the new file fd; the number of bytes written, -1 on a failure.
long streamInto(InstallHost& media, const Str& path, int fd) {
    if (!media.setupBufferedReadFile(path, ""))
        return -1;
    long total = 0;
    bool failed = false;
    char* chunk = nullptr;
    int n;
    // Each chunk is freed with mg_free once it is used. After a failed write the loop keeps
    // reading to the end but stops writing. total counts the bytes read, and any write failure
    // turns the result into -1.
    while ((n = media.contBufferedRead(chunk)) > 0) {
        if (!failed && !writeWhole(fd, chunk, static_cast<size_t>(n)))
            failed = true;
        total += n;
        mg_free(chunk);
    }
    media.cleanupBufferedReadStuff();
    return failed ? -1 : total;
}

// Reads the engine from the media host into a fresh private directory; "" on failure.
Str fetch(InstallHost& media, const Str& bundle, const Str& engineInBundle, Str& reason) {
    Str remote = bundle + "/" + engineInBundle;
    // The path is checked before anything runs on the media host, so a path with "..", a leading
    // slash or an empty part never leads to a local file outside the new directory.
    std::vector<Str> parts = pathComponents(engineInBundle);
    if (parts.empty()) {
        reason = Str("the engine's path ") + engineInBundle + " in the bundle is not usable";
        return Str();
    }
    Str output, error;
    // The command's exit status is not looked at; only the size line printed in output decides.
    media.runCommand(engineSizeCommand(remote), "", output, error, InstallHost::INPUT_STRING);
    long size = parseEngineSize(output);
    if (size < 0) {
        Str where = media.name + ":" + remote;
        statusMessage(installMessage(136, Any(where)));
        reason = Str("the engine ") + where + " is missing or not executable";
        return Str();
    }

    Str templ = tmpDirOf(nullptr) + "/fpdrive.XXXXXX";
    // mkdtemp rewrites the six X's in place, so it needs a writable copy that includes the
    // terminating NUL (length + 1).
    std::vector<char> name(templ.chars(), templ.chars() + templ.length() + 1);
    if (!mkdtemp(name.data())) {
        reason = Str("no private directory could be made below ") + tmpDirOf(nullptr) +
                 " for the engine from " + media.name + ": " + strerror(errno);
        return Str();
    }
    FetchedEngine fetched{media.name, bundle, engineInBundle, Str(name.data())};
    // The entry is recorded before the subdirectories and the file exist, so removeFetchedEngines
    // also clears what a fetch that failed later left behind. fetchedBundle does not reuse such an
    // entry, because access finds no executable engine there.
    fetchedEngines().push_back(fetched);
    for (const Str& dir : engineDirectories(fetched.directory, parts)) {
        if (mkdir(dir.chars(), 0700) != 0) {
            reason = Str("cannot make ") + dir + ": " + strerror(errno);
            return Str();
        }
    }
    Str local = fetched.directory + "/" + engineInBundle;
    // O_EXCL with O_NOFOLLOW makes the open fail when anything, even a symbolic link, already
    // stands at the name. Mode 0700 gives the owner the execute bit that fetchedBundle's access
    // check looks for.
    int fd = open(local.chars(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        reason = Str("cannot create ") + local + ": " + strerror(errno);
        return Str();
    }
    long got = streamInto(media, remote, fd);
    bool closed = close(fd) == 0;
    // A short stream, a failed stream (-1) or a failed close all count as failure. For example,
    // got 1000 against a size of 4096 reports "1000 of 4096 bytes", and a failed stream reports 0.
    if (got != size || !closed) {
        char counts[64];
        snprintf(counts, sizeof counts, "%ld of %ld bytes", got < 0 ? 0L : got, size);
        reason = Str("the engine ") + media.name + ":" + remote + " did not arrive whole (" +
                 counts + ")";
        // Only the file is removed; the directories stay listed for removeFetchedEngines.
        unlink(local.chars());
        return Str();
    }
    dbFile << "Fetched the engine " << remote << " from " << media.name << " into "
           << fetched.directory << " (" << size << " bytes)" << std::endl;
    return fetched.directory;
}

} // namespace

bool bundleOnRemoteMedia(const Str& bundle) {
    const Cdrom& media = argInfo.media;
    if (!media.hasHostObject() || isLocal(media.host()))
        return false;
    return isAtOrBelow(bundle, media.path());
}

Str engineSizeCommand(const Str& path) {
    return Str("P=") + shellQuote(path) +
           ";if [ -f \"$P\" ] && [ -x \"$P\" ];then S=`wc -c <\"$P\"`;echo \"" + kSizeWord +
           "$S\";fi";
}

long parseEngineSize(const Str& output) {
    const char* at = std::strstr(output.chars(), kSizeWord);
    // Only the first occurrence is examined, and it counts only at the start of the output or just
    // after a newline.
    if (!at || (at != output.chars() && at[-1] != '\n'))
        return -1;
    at += sizeof kSizeWord - 1;
    while (*at == ' ' || *at == '\t')
        ++at;
    if (*at < '0' || *at > '9')
        return -1;
    char* end = nullptr;
    errno = 0;
    long size = std::strtol(at, &end, 10);
    // The digits must end the line or the output. "ENGINE_SIZE= 4096\n" gives 4096, while
    // "ENGINE_SIZE=12ab" and an overflowing count (ERANGE) give -1. Because a digit is required
    // first, no negative size can come out.
    if (errno != 0 || (*end != '\n' && *end != '\0'))
        return -1;
    return size;
}

Str fetchedBundle(const Str& bundle, const Str& engineInBundle, Str& reason) {
    InstallHost* media = argInfo.media.hostObject();
    if (!media) {
        reason = "the media is not reachable (it has no host object)";
        return Str();
    }
    // Reuse needs the same media host name, bundle and engine path, and a local engine that is
    // still executable. Otherwise fetch makes a new directory and adds another entry.
    for (const FetchedEngine& fetched : fetchedEngines()) {
        if (fetched.mediaHost == media->name && fetched.bundle == bundle &&
            fetched.engineInBundle == engineInBundle &&
            access((fetched.directory + "/" + engineInBundle).chars(), X_OK) == 0)
            return fetched.directory;
    }
    return fetch(*media, bundle, engineInBundle, reason);
}

void removeFetchedEngines() {
    std::vector<FetchedEngine> engines;
    // Swapping empties the shared list before any removal, so each entry is removed once and the
    // list is left empty.
    engines.swap(fetchedEngines());
    for (const FetchedEngine& fetched : engines) {
        dbFile << "Removing the engine fetched from " << fetched.mediaHost << " in "
               << fetched.directory << std::endl;
        removeFetched(fetched);
    }
}
