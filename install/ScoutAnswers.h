// ScoutAnswers.h: what a host's scout reply may say, and every install type that a scout asked
// about must be answered.
//
// The reply comes from a shell on the target host, and parts of it come from files found
// there (marker and claim files), which a package may have planted. So a reply is read as the
// answer to the scout's own questions: a line counts only for a type the scout asked about,
// only once per type, and names only plausible hosts and directories.
#pragma once

#include "foundation/Message.h"
#include "foundation/Str.h"
#include "install/InstallType.h"

#include <vector>

class InstallHost;

/// Files a failure for each type of the host's last scout (InstallHost::scoutSelected) whose
/// state is still unknown after its reply was processed: the scout shell died part-way or its
/// output was lost, and silence must not read as "nothing to do".
void fileUnansweredScoutTypes(InstallHost& host);

/// Whether name can be a host's name in a reply line or a claim: 1 to 255 characters, each a
/// letter, a digit, '.', '_' or '-'.
bool isPlausibleHostName(const Str& name);

/// Whether a reply line can be read at all: it holds no NUL byte. The string comparisons stop
/// at one, so "CREATED:T:/dir\0junk" would pass for /dir and carry the junk into the commands
/// that use the directory.
bool isReadableReplyLine(const Str& line);

/// Whether line reports a directory that the scout made: "CREATED:" type ":" directory.
bool isCreatedDirectoryLine(const Str& line);

/// Whether line reports a location that another user could change: "UNSAFE:" type ":" reason
/// ":" path, the reason being "OWNER=" uid, "WRITABLE", "LINK", "UNREADABLE", "VANISHED",
/// "KIND" or "TARGET" (see the walk in ConfigData.cpp) and the path the component to blame.
bool isUnsafeLocationLine(const Str& line);

/// Whether line reports a directory made for a location that was then refused, and left in
/// place: "LEFT:" type ":" directory.
bool isLeftDirectoryLine(const Str& line);

/// The refusal of location (of the portion label) for the walk's reason and the component it
/// blames: InstallCatalog 154 ("OWNER=" uid), 155 WRITABLE, 156 LINK, 158 VANISHED, 159 KIND,
/// 160 TARGET, 162 MISSING (absent in a directory every user may write), and 157 for
/// UNREADABLE or any reason it does not know. Characters of component that do not print are
/// shown as '?'.
Message unsafeLocationMessage(const Str& label, const Str& location, const Str& reason,
                              const Str& component);

/// The questions of one host's scout (InstallHost::scoutSelected), for reading its reply.
/// Refers to the host (not owned), which must outlive it.
class ScoutQuestions {
public:
    explicit ScoutQuestions(InstallHost& host);

    /// Whether a status line for type is taken: its status word is one the scout writes, the
    /// scout asked about the type, the type has no answer yet (its state is FS_UNKNOWN), and a
    /// host name that the line carries (other) is plausible. False, with a debug-log line
    /// saying why, for a line to be ignored.
    bool accepts(InstallType type, const Str& status, const Str& other) const;

    /// Takes a "CREATED:" line: the directory is added to the host's scoutCreated (once) when
    /// the line's type was asked about and is not answered yet, and the directory is the
    /// type's location on the host or one of its parents. Anything else is logged and ignored.
    void noteCreatedDirectory(const Str& line);

    /// Takes an "UNSAFE:" line for a type asked about and not answered yet: files the refusal
    /// of the type's location (unsafeLocationMessage), sets the type's state to FS_FAILED and
    /// adds the location to the host's unsafeLocations and the refusal's text to its
    /// unsafeRefusals. Anything else is logged and ignored.
    void refuseUnsafeLocation(const Str& line);

    /// Takes a "LEFT:" line for a type whose location this scout refused, naming that
    /// location or one of its parents: files a warning (InstallCatalog 161) that the directory
    /// is left in place. It is not handed to the clean-up, which would remove it through a path
    /// that another user could change. Anything else is logged and ignored.
    void noteLeftDirectory(const Str& line);

private:
    bool wasAsked(int typeId) const;

    InstallHost& host_;
    std::vector<char> asked_; // by install-type position
};
