// InstallHost.h: one machine the engine works on (the server being installed, or the host
// that holds the media).
//
// Created on the heap and handled by pointer; whoever keeps the pointer owns the object (the
// host groups for target hosts, the media for its host). The interpreter type (`type`) selects
// the host's configuration entries. The virtual operations are where a kind of host with
// other access would plug in; every command goes through runCommand.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/InstallType.h"

#include <sys/types.h>

class FileSystemInfo;
class InstallOperation;
class Script;

/// How a host is reached. ACCESS_DEFAULT decides at each use from the run's root password.
enum AccessMethod { ACCESS_DEFAULT = 0, ACCESS_TRUSTED_HOST = 1, ACCESS_ROOT_PASSWORD = 2 };

/// The scouted state of an install type on a host.
enum FSState {
    FS_UNKNOWN = 0,
    FS_READONLY = 2,
    FS_INSTALLED = 4,
    FS_GETFROM = 7,
    FS_PUSH = 8,
    FS_FAILED = 9
};

ARRAY_INSTANCE(FSState);

/// A location the scout refused because another user could change it (its refusal is among
/// the host's failures).
struct RefusedLocation {
    Str location;
};

ARRAY_INSTANCE(RefusedLocation);

class InstallHost {
public:
    /// What feeds a command's standard input (runCommand's input argument).
    enum InputType {
        INPUT_STRING = 0, ///< the input is the text itself
        INPUT_PIPE = 1,   ///< the input is a local shell command whose output is streamed
        INPUT_FILE = 2,   ///< the input names a local file that is streamed
        INPUT_REMOTE = 3  ///< the input is remoteInputHandle() of a host with a buffered read
    };

    InstallHost() = default;
    /// Logs the construction. A null type or password gives the empty text.
    InstallHost(const Str& name, const char* type, const char* password, AccessMethod access);
    /// Copies every field except the buffered read in progress, which stays with the original.
    InstallHost(const InstallHost& other);
    InstallHost& operator=(const InstallHost& other);
    /// Ends a buffered read still in progress.
    virtual ~InstallHost();

    /// Runs command on this host wrapped in remoteWrapper(); see commandOnHost.
    virtual void runCommand(const Str& command, const Str& input, Str& output, Str& error,
                            InputType inputType) const;

    /// Reads a whole file into text (carriage returns removed). A local file is read directly,
    /// leading whitespace skipped, up to a 0xFF byte; a remote one through a buffered read.
    /// Returns 1, or 0 when the file cannot be read (text then unchanged locally).
    virtual int readFile(const Str& directory, const Str& file, Str& text);
    /// Starts streaming a file from this host: 1 when it exists and its bytes are on the way,
    /// 0 otherwise (nothing left open). One buffered read per host at a time: a read still
    /// in progress is ended first.
    virtual int setupBufferedReadFile(const Str& directory, const Str& file);
    /// The next chunk (up to 16384 bytes, from mg_malloc; the caller frees it with mg_free) and
    /// its size; 0 at the end, on a read error, or when no read is in progress.
    virtual int contBufferedRead(char*& chunk) const;
    /// Ends the buffered read: closes its descriptors and waits for a local child. Returns 0.
    virtual int cleanupBufferedReadStuff();
    /// The command wrapped with the output markers (genericRemoteWrapper).
    virtual Str remoteWrapper(const Str& command) const;

    /// Writes contents to directory/file and reads the file back: 1 when it holds exactly the
    /// contents, 0 otherwise (also when the command could not run). With makeDirectory 1 a
    /// missing directory is created first.
    int createFile(const Str& directory, const Str& file, const Str& contents,
                   int makeDirectory) const;
    /// Removes the paths with one "rm -f"; outcomes are not looked at. An empty list runs nothing.
    void rmFiles(const Array<Str>& paths) const;
    /// 0 when "ls" of the path says it is missing; 1 otherwise.
    int fileExists(const Str& directory, const Str& file) const;
    void rmFile(const Str& directory, const Str& file) const;
    void rmDir(const Str& directory) const;
    /// 1 unless mkdir complained about the directory.
    int createDirectory(const Str& directory) const;

    /// accessMethod, or for ACCESS_DEFAULT: rexec when the run's root password is set, else rsh.
    AccessMethod access() const;
    /// hostPassword with an explicit access method, else the run's root password.
    const Str& password() const;

    const Str& getName() const { return name; }
    const Str& getType() const { return type; }
    int pcInstall() const { return pcComponent; }

    /// The state of type on this host; FS_UNKNOWN beyond the list.
    FSState getState(InstallType type) const;
    /// Sets the state of type, filling the list with FS_UNKNOWN up to its index.
    void setState(InstallType type, FSState state);
    /// 1 for an absolute path (or a drive-letter path on a w32- host); 0 for an empty path, and
    /// 0 with message 96 recorded for a relative one.
    int checkPath(const Str& path, InstallType type) const;

    /// The type's architecture-part template (its `add` field) substituted for this host.
    Str archSpecificPart(InstallType type) const;

    // Scouting and the names it shares with planning, pushing and registration.

    /// Runs one generated scout script for every selected install type; the reply lines, or
    /// "" when nothing was selected.
    virtual Str scoutForInstall();
    /// The run's claim and marker file prefix (product name and "_").
    Str probeFile() const;
    /// The file whose presence in the location directory means "installed".
    Str fileThereIfInstalled(InstallType type) const;
    /// The type's location on this host: path, separator, architecture part.
    Str archPath(InstallType type, char separator) const;
    /// archPath with a blank separator, ending in a blank.
    Str archPathPair(InstallType type) const;
    /// The claim file's full path.
    Str probeFileWithPath(InstallType type) const;
    /// The `dfSequence` entry substituted for this host.
    Str dfScriptSequence() const;
    /// The `tarExtractCommand` entry substituted for this host.
    Str tarExtractCommand() const;
    /// Parses the disk record line of a reply into fs: 1 when understood, else 0.
    int processDfSequence(Str reply, FileSystemInfo& fs) const;
    /// Creates path when missing and reads the file system behind it: 1 when understood.
    int findFS(const Str& path, Str& server, Str& serverPath) const;

    // Pushing and scripts.

    /// Unpacks the operation's file package into its target directory with the engine.
    virtual int pushFilePack(const InstallOperation& op);
    /// Runs a script of the configuration through the host's shell: 1 when it wrote nothing on
    /// its error output.
    virtual int runScript(const Script& script);
    /// Copies a script to a private directory on the host and runs it there. Returns 1.
    virtual int runScriptOnHost(const Str& path, Str input, Str output, Str error);

    Str name;
    Str type;
    int engineThere = 0;
    int pcComponent = 0;
    AccessMethod accessMethod = ACCESS_DEFAULT;
    Str hostPassword;
    Array<FSState> states;
    Array<int> scoutSelected; ///< ids of the install types the last scout asked about
    /// ids of the install types whose index values the check refused for this host
    /// (checkIndexValues): left out of its plan and of the registered catalog.
    Array<int> refusedTypes;
    /// Directories the scouts of this attempt made on the host, in the order reported; the
    /// clean-up removes those still empty.
    Array<Str> scoutCreated;
    /// Locations the scouts of this attempt refused because another user could change them.
    Array<RefusedLocation> refusedLocations;
    int bufferedReadFd = 0;

private:
    // The rest of the buffered read in progress: error descriptor, transport kind and the
    // local child to wait for.
    int bufferedReadErrFd = 0;
    int bufferedReadKind = 0;
    pid_t bufferedReadChild = 0;
};

ARRAY_INSTANCE(InstallHost*);
