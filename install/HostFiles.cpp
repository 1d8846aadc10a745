// install/HostFiles.cpp: reading, streaming, creating and removing files on a host.
//
// Every path that goes into shell text goes in as one single-quoted word.
#include "install/InstallHost.h"

#include "install/Args.h"
#include "install/CommandExecutionPump.h"
#include "install/CommandStarter.h"
#include "install/CommandStarterFailures.h"
#include "install/CommandStarterLocal.h"
#include "install/CommandStarterStop.h"
#include "install/CommandTimeouts.h"
#include "install/DebugLog.h"
#include "install/HostFilesAnswer.h"
#include "install/HostFilesRegular.h"
#include "install/HostIdentity.h"
#include "install/ReadCap.h"
#include "install/ShellWord.h"
#include "platform/Memory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kChunkSize = 16384;

// The word the file-creation command prints after the file's contents once it has read the
// file back, so that a command that never ran cannot pass for an empty file.
const char* const kCreatedMark = "FILE_CREATED";

Str joinPath(const Str& directory, const Str& file) {
    if (file.empty())
        return directory;
    return directory + "/" + file;
}

// The host's cat command, or "cat" when the configuration has none.
Str catCommand(const InstallHost* host) {
    Str cat = argInfo.config.translate(host, "@Cat@");
    return cat.empty() ? Str("cat") : cat;
}

// Reads a local regular file: leading whitespace skipped, stopping at the first 0xFF byte.
// Returns false, with a debug-log line, when the file cannot be opened or read, is not a
// regular file (a FIFO would block, a device would never end) or holds more than the read
// cap (ReadCap.h).
bool readLocalFile(const Str& path, std::string& text) {
    std::string why;
    struct stat st;
    int fd = openRegularFile(path.chars(), why, &st);
    if (fd < 0) {
        if (why == kNotARegularFile)
            dbFile << "readFile: " << path << " is not a regular file" << std::endl;
        return false;
    }
    if (st.st_size > fileReadCap()) {
        dbFile << "readFile: " << path << " is too large to read" << std::endl;
        close(fd);
        return false;
    }
    FILE* file = fdopen(fd, "r");
    if (!file) {
        close(fd);
        return false;
    }
    bool leading = true;
    long bytes = 0;
    int c;
    while ((c = getc(file)) != EOF) {
        if (++bytes > fileReadCap()) { // grown since it was looked at
            dbFile << "readFile: " << path << " is too large to read" << std::endl;
            fclose(file);
            return false;
        }
        if (c == 0xFF) {
            if (getc(file) != EOF)
                dbFile << "readFile: a 0xFF byte ended the read of " << path
                       << " before the end of the file" << std::endl;
            break;
        }
        if (leading && isspace(c))
            continue;
        leading = false;
        text += static_cast<char>(c);
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

// A buffered read in progress on a host: the command that cats the file.
struct BufferedRead {
    const Str& host;
    int kind;
    int fd;
    int err;
    pid_t child;
};

// A read from the host that brought nothing for the idle timeout: the command is ended with
// everything it started, and the host gets a failure that says so.
void reportStalledRead(const BufferedRead& read) {
    std::string why;
    bool ended =
        stopCommand(read.kind, read.fd, read.err, read.child, connectTimeoutSeconds(), why);
    std::string text = idleStopText("A file read gave no data", ended ? std::string() : why);
    dbFile << "file read on " << read.host << " stopped: " << text.c_str() << std::endl;
    recordHostText(read.host, Str(text.c_str()));
}

// The next chunk of a buffered read (see contBufferedRead), waiting at most the idle timeout
// for it; stalled tells a read that ran out of time from the end of the file.
int readBufferedChunk(const BufferedRead& read, char*& chunk, bool& stalled) {
    stalled = false;
    if (!waitUntilReadable(read.fd, commandIdleTimeoutSeconds())) {
        stalled = true;
        reportStalledRead(read);
        return 0;
    }
    char* buffer = static_cast<char*>(mg_malloc(kChunkSize));
    ssize_t n;
    do {
        n = my_read(read.kind, read.fd, buffer, kChunkSize);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        mg_free(buffer);
        return 0;
    }
    chunk = buffer;
    return static_cast<int>(n);
}

void removeCarriageReturns(Str& text) {
    std::string kept;
    kept.reserve(static_cast<size_t>(text.length()));
    for (int i = 0; i < text.length(); ++i) {
        if (text.chars()[i] != '\r')
            kept += text.chars()[i];
    }
    if (static_cast<int>(kept.size()) != text.length())
        text = Str(kept.data(), static_cast<int>(kept.size()));
}

} // namespace

int InstallHost::readFile(const Str& directory, const Str& file, Str& text) {
    if (isLocal(name)) {
        dbFile << "readFile local:" << directory << "," << file << std::endl;
        std::string contents;
        if (!readLocalFile(joinPath(directory, file), contents))
            return 0;
        if (!contents.empty())
            text = Str(contents.data(), static_cast<int>(contents.size()));
    } else {
        dbFile << "readFile remote: " << directory << "," << file << std::endl;
        text = "";
        if (!setupBufferedReadFile(directory, file))
            return 0;
        char* chunk = nullptr;
        int n;
        bool stalled = false;
        BufferedRead read = {name, bufferedReadKind, bufferedReadFd, bufferedReadErrFd,
                             bufferedReadChild};
        while ((n = readBufferedChunk(read, chunk, stalled)) > 0) {
            bool tooLarge = text.length() + static_cast<long>(n) > fileReadCap();
            if (!tooLarge)
                text += Str(chunk, n);
            mg_free(chunk);
            if (tooLarge) {
                dbFile << "readFile: " << joinPath(directory, file) << " on " << name
                       << " is too large to read" << std::endl;
                cleanupBufferedReadStuff();
                text = "";
                return 0;
            }
        }
        cleanupBufferedReadStuff();
        if (stalled) {
            text = "";
            return 0;
        }
    }
    if (!text.empty())
        removeCarriageReturns(text);
    return 1;
}

int InstallHost::setupBufferedReadFile(const Str& directory, const Str& file) {
    // A read that was set up and never streamed (its command did not start, say) would
    // otherwise keep its descriptors and its local child for the rest of the run.
    cleanupBufferedReadStuff();
    Str path = directory;
    if (!file.empty()) {
        if (!directory.empty())
            path += "/";
        path += file;
    }
    Str cat = argInfo.config.translate(this, "@Cat@ ");
    if (cat == " ")
        cat = "cat ";
    Str command = Str("FN=") + shellQuote(path) + ";if [ -f \"$FN\" ];then echo Yes>&2;" + cat +
                  "\"$FN\";else echo No>&2;fi";

    int in = -1, out = -1, err = -1;
    pid_t child = 0;
    int kind = startCommand(name, command, access(), password().chars(), &in, &out, &err, &child);
    if (kind == TRANSPORT_NONE) {
        dbFile << "startCommand failure for buffered read!" << std::endl;
        bufferedReadFd = 0;
        return 0;
    }
    bufferedReadFd = out;
    bufferedReadErrFd = err;
    bufferedReadKind = kind;
    bufferedReadChild = child;
    closeCommandInput(kind, in);

    std::string seen;
    bool stalled = false;
    double idle = commandIdleTimeoutSeconds();
    FileAnswer answer = readFileAnswer(
        [this, idle, &stalled](char* buffer, unsigned long size) {
            if (!waitUntilReadable(bufferedReadErrFd, idle)) {
                stalled = true;
                return -1L;
            }
            ssize_t n;
            do {
                n = my_read(bufferedReadKind, bufferedReadErrFd, buffer, size);
            } while (n < 0 && errno == EINTR);
            return static_cast<long>(n);
        },
        seen);
    if (answer == ANSWER_YES)
        return 1;
    if (stalled)
        reportStalledRead({name, kind, out, err, child});
    dbFile << (answer == ANSWER_NO ? "Buffered read file does not exist."
                                   : "something went wrong read stderr brstream.")
           << std::endl;
    cleanupBufferedReadStuff();
    return 0;
}

int InstallHost::contBufferedRead(char*& chunk) const {
    if (bufferedReadFd == 0)
        return 0;
    bool stalled = false;
    return readBufferedChunk(
        {name, bufferedReadKind, bufferedReadFd, bufferedReadErrFd, bufferedReadChild}, chunk,
        stalled);
}

int InstallHost::cleanupBufferedReadStuff() {
    if (bufferedReadFd != 0)
        my_close(bufferedReadKind, bufferedReadFd);
    if (bufferedReadErrFd > 0)
        my_close(bufferedReadKind, bufferedReadErrFd);
    if (bufferedReadChild > 0)
        reapChild(bufferedReadChild);
    bufferedReadFd = 0;
    bufferedReadErrFd = 0;
    bufferedReadChild = 0;
    bufferedReadKind = TRANSPORT_NONE;
    return 0;
}

int InstallHost::createFile(const Str& directory, const Str& file, const Str& contents,
                            int makeDirectory) const {
    Str path = directory + "/" + file;
    Str cat = catCommand(this);
    dbFile << "Generic creating File " << path << " on host: " << name << std::endl;

    Str command = "umask 022;";
    if (makeDirectory == 1) {
        command += Str("MDIR=") + shellQuote(directory) + ";if [ ! -d \"$MDIR\" ];then " +
                   argInfo.config.translate(this, "@mkdirCommand@") + ";fi;";
    }
    Str quoted = shellQuote(path);
    command += Str("rm -f ") + quoted + ";" + cat + "> " + quoted + "; " + cat + " " + quoted +
               " && echo " + kCreatedMark;

    Str output, error;
    runCommand(command, contents, output, error, INPUT_STRING);
    if (output == contents + kCreatedMark + "\n")
        return 1;
    dbFile << "File create failed -- contents bad" << std::endl;
    return 0;
}

void InstallHost::rmFiles(const Array<Str>& paths) const {
    if (paths.empty()) {
        dbFile << "No files on list to remove!" << std::endl;
        return;
    }
    dbFile << "Generic removing list of files on host: " << name << std::endl;
    Str command = "rm -f";
    for (int i = 0; i < paths.length(); ++i)
        command += Str(" ") + shellQuote(paths[i]);
    Str output, error;
    runCommand(command, "", output, error, INPUT_STRING);
}

int InstallHost::fileExists(const Str& directory, const Str& file) const {
    if (directory.empty()) {
        dbFile << "bad directory for IH:fileExists!" << std::endl;
        return 0;
    }
    Str path = directory;
    if (directory.lastchar() != '/')
        path += "/";
    path += file;
    dbFile << "Generic checking existence of " << path << " on host: " << name << std::endl;
    Str output, error;
    runCommand(Str("ls ") + shellQuote(path), "", output, error, INPUT_STRING);
    if (!error.empty() && error.contains(path) &&
        (error.contains("not found") || error.contains("No such file"))) {
        dbFile << "Generic: " << path << " FALSE" << std::endl;
        return 0;
    }
    dbFile << "Generic: " << path << " TRUE" << std::endl;
    return 1;
}

void InstallHost::rmFile(const Str& directory, const Str& file) const {
    Str path = joinPath(directory, file);
    dbFile << "Generic removing " << path << " on host: " << name << std::endl;
    Str output, error;
    runCommand(Str("rm -f ") + shellQuote(path), "", output, error, INPUT_STRING);
}

void InstallHost::rmDir(const Str& directory) const {
    dbFile << "Generic rmdir " << directory << " on host: " << name << std::endl;
    Str output, error;
    runCommand(Str("rmdir ") + shellQuote(directory), "", output, error, INPUT_STRING);
}

int InstallHost::createDirectory(const Str& directory) const {
    dbFile << "Generic Creating directory " << directory << " on host: " << name << std::endl;
    // Every variant of mkdirCommand creates the directory named by MDIR. No ";" at the end:
    // the wrapper's "; echo" follows, and ";;" is a syntax error.
    Str command = Str("umask 022;MDIR=") + shellQuote(directory) + ";" +
                  argInfo.config.translate(this, "@mkdirCommand@");
    Str output, error;
    runCommand(command, "", output, error, INPUT_STRING);
    if (error.contains("mkdir") && error.contains(directory)) {
        dbFile << "Mkdir failed: " << error << std::endl;
        return 0;
    }
    return 1;
}
