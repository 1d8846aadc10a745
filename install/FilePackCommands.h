// install/FilePackCommands.h: the shell text of a file-package push (the engine copied into a
// private directory on the target, the unpack with its exit-status trailer, the removal of the
// copy) and of running a script in a private directory, with the parsers of their answers.
//
// Every path goes into the text as one single-quoted word. Each answer is judged by a line the
// command prints only after the step it vouches for has succeeded; a missing or garbled answer
// never reads as success.
#pragma once

#include "foundation/Str.h"

#include <string>
#include <vector>

/// The private directory and the readiness of an engine copy, as its command reported them.
struct EngineCopyAnswer {
    Str directory;      ///< the directory made on the target; empty when none was made
    bool ready = false; ///< the engine arrived there and is an executable regular file
};

/// The target side of the engine copy: makes a private directory (mode 0700) below tmpDir,
/// reports it, unpacks the tar stream on standard input there and checks the engine.
/// `umask 077;if D=`mktemp -d '/tmp/fpdrive.XXXXXX'`;then echo "ENGINE_DIR=$D";cd "$D" &&
/// TAR && test -f 'bin/a/fpdrive' && test -x 'bin/a/fpdrive' && echo ENGINE_READY;fi`
Str engineCopyCommand(const Str& tmpDir, const Str& engineInBundle, const Str& tarExtract);
/// The local side: the tar stream of the engine, relative to the bundle.
/// `cd '/b' && tar chf - 'bin/a/fpdrive'`
Str engineCopyInput(const Str& bundle, const Str& engineInBundle);
/// Reads the answer of engineCopyCommand. The directory must lie directly below tmpDir.
EngineCopyAnswer parseEngineCopyAnswer(const Str& output, const Str& tmpDir);

/// Removes the engine copy and exactly the directories the copy made, innermost first; rmdir
/// leaves a directory that holds anything else. Only from the private directory itself: once
/// freed, its name below a directory all may write can be made again by anyone, as a link to
/// anywhere, so nothing is removed unless the name, entered, leads to a directory of the user
/// the command runs as and is itself no link.
/// `(D='/tmp/fpdrive.X';if cd -P "$D" 2>/dev/null&&[ -O . ]&&[ ! -h "$D" ]&&[ "$D" -ef . ];then
/// rm -f 'bin/a/fpdrive';rmdir 'bin/a' 'bin';cd /&&rmdir "$D";fi)`
Str engineRemovalCommand(const Str& directory, const Str& engineInBundle);

/// An engine copy (engineCopyCommand) that an unpack runs.
struct EngineCopyPlace {
    Str directory;      ///< the private directory
    Str engineInBundle; ///< the engine's path below it
};

/// The word the unpack command prints, on a line of its own after a line end of its own, in
/// front of the engine's exit status (or kNoDirectory).
extern const char* const kUnpackTrailer; // "FILEPACK_ENGINE_EXIT="
/// The trailer's value when the target directory could not be entered.
extern const char* const kNoDirectory; // "nodir"
/// The word of the line after the trailer that tells, one character per marker file in the
/// order given, how its writing went (see MarkerResult). Printed only when the engine exited 0.
extern const char* const kMarkersWord; // "FILEPACK_MARKERS="
/// The directory, inside the target directory, that holds the marker files.
extern const char* const kMarkerDirectory; // ".installed"

/// One marker file a successful unpack leaves in kMarkerDirectory: its name there and its text.
struct MarkerFile {
    Str name;
    Str text;
};

/// How the writing of one marker file went, as the unpack command reports it.
enum MarkerResult : char {
    MARKER_WRITTEN = '1',
    MARKER_NOT_WRITTEN = '0',      ///< its directory could not be made or the file not written
    MARKER_LINKED_DIRECTORY = 'L', ///< kMarkerDirectory is a symbolic link: nothing written
    MARKER_BAD_NAME = 'N',         ///< the name is not a plain file name: nothing written
    /// kMarkerDirectory is not the command's user's own, or another user may write it: nothing
    /// written
    MARKER_UNSAFE_DIRECTORY = 'U',
};

/// The unpack: the environment prefix, the engine run inside the target directory with the
/// options and the source (a quoted image path or "-"), and the trailer. When the engine exited
/// 0 the marker files are written in the target directory's kMarkerDirectory (only in one of
/// the command's user that no other user may write), each as a fresh file renamed into place,
/// never through a symbolic link, and their results follow the trailer. They are written in a
/// subshell that starts with kOwnEnvironment (OwnEnvironment.h); the engine keeps the
/// environment the command has.
/// With the source "-", input that the engine left unread (after a failure, or padding past
/// what it looks at) is drained before the trailer.
/// `X=1;if cd '/t';then '/e/fpdrive' -u -;S=$?;FPM=;if [ $S = 0 ];then FPM=$(kOwnEnvironment
/// FPM=;MARKERS;printf %s "$FPM");fi;else S=nodir;fi;cat >/dev/null;echo;echo
/// "FILEPACK_ENGINE_EXIT=$S";echo "FILEPACK_MARKERS=$FPM"`
///
/// With copy (the engine is that copy), a keeper outside the command's process group and
/// session (started with setsid, where there is one) removes the copy when the command is
/// ended before its trailer, as a stop ends it with its whole group: the command tells the
/// keeper before the trailer that it got there. The keeper enters the copy's directory at the
/// start and removes only from there, going up through `..`, so never through a name that
/// another user may have made since; it holds the command's standard error until it is done.
/// `{ { UNPACK (with 9>&- in front of the engine, and trap '' PIPE;echo k >&9 2>/dev/null before
/// the trailer);} 9>&1 >&8|{ command -v setsid >/dev/null&&setsid sh -c KEEPER sh
/// '/tmp/fpdrive.X/bin/a' 'fpdrive' 'a' 'bin' 'fpdrive.X';};} 8>&1`
Str unpackCommand(const Str& envPrefix, const Str& directory, const Str& engine, const Str& options,
                  const Str& source, const std::vector<MarkerFile>& markers,
                  const EngineCopyPlace* copy = nullptr);

/// Removes the marker files of a push that turned out to have failed after the engine exited 0,
/// only from a kMarkerDirectory that is not a symbolic link.
/// `cd '/t' && [ -d .installed ] && [ ! -h .installed ] && rm -f .installed/'KRX_A'`
Str markerRemovalCommand(const Str& directory, const std::vector<MarkerFile>& markers);

/// What an unpack reported: the engine's own output, and its exit status.
struct UnpackAnswer {
    Str output;            ///< the engine's standard output, the trailer taken off
    bool finished = false; ///< the trailer came back
    bool enteredDirectory = false;
    int exitStatus = -1; ///< the engine's exit status when it ran
    /// One MarkerResult per marker file, in order; empty when the markers line did not come
    /// back (no marker was written then, as far as the answer tells).
    std::string markers;
};
/// Splits the unpack command's output into the engine's output and the trailer. Without a
/// trailer the whole output is the engine's and finished is false.
UnpackAnswer parseUnpackAnswer(const Str& output);

/// The environment prefix of an install type's `env` text (already substituted): empty, or the
/// text ending in ";".
Str environmentPrefix(const Str& env);

/// A script run in a private directory: made below tmpDir, reported, the script's tar stream
/// unpacked there.
/// `umask 077;if D=`mktemp -d '/tmp/cis.XXXXXX'`;then echo "SCRIPT_DIR=$D";cd "$D" && TAR;fi`
Str scriptDirectoryCommand(const Str& tmpDir, const Str& tarExtract);
/// The directory that scriptDirectoryCommand reported, or "" (also when it does not lie
/// directly below tmpDir).
Str parseScriptDirectory(const Str& output, const Str& tmpDir);
