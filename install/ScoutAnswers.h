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

#include <utility>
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

/// Whether line reports a location that another user could change: a refusal of the walk
/// (readWalkRefusal).
bool isUnsafeLocationLine(const Str& line);

/// A refusal of the path walk (trustRefusal in ConfigData.cpp): "UNSAFE:" subject ":" reason
/// ":" component. The subject is the scout's install type or the registration's location
/// number; the reason is "OWNER=" uid, "GROUP=" group, "WRITABLE", "LINK", "UNREADABLE",
/// "VANISHED", "KIND", "TARGET", "ACL=" entry, "ACL", "ACLKIND", "ACLENTRY=" entry, from the
/// scout "SHARED" (every user may write the location directory itself) or, from the
/// registration, "MISSING"; the component is the one to blame (it may hold ':').
struct WalkRefusal {
    Str subject;
    Str reason;
    Str component;
};

/// Reads line as a refusal of the walk into refusal; false, with refusal untouched, when line
/// is none (it lacks the word or the colon after its subject). A reason without a colon after
/// it leaves the component empty.
bool readWalkRefusal(const Str& line, WalkRefusal& refusal);

/// Whether line reports a directory made for a location that was then refused, and left in
/// place: "LEFT:" type ":" directory ":" where, the directory named by the path of the type's
/// location (it or one of its parents) and where it was made, without links.
bool isLeftDirectoryLine(const Str& line);

/// The refusal of location (of the portion label) for the walk's reason and the component it
/// blames: InstallCatalog 154 ("OWNER=" uid), 155 WRITABLE, 156 LINK, 158 VANISHED, 159 KIND,
/// 160 TARGET, 162 MISSING (absent in a directory every user may write), 163 ("GROUP=" group),
/// 164 SHARED, 165 ("ACL=" entry), 166 ACL (the list cannot be read), 167 ACLKIND (a list of
/// another kind), 168 ("ACLENTRY=" entry of a kind the walk does not know), and 157 for
/// UNREADABLE or any reason it does not know. Characters of component (and of the group or the
/// entry) that do not print are shown as '?'.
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
    /// of the type's location (unsafeLocationMessage), sets the type's state to FS_FAILED,
    /// adds the location to the host's refusedLocations, and takes back from the host's
    /// scoutCreated what the type's "CREATED:" lines added: nothing is removed through a
    /// refused path. Anything else is logged and ignored.
    void refuseUnsafeLocation(const Str& line);

    /// Takes a "LEFT:" line for a type whose location this scout refused, whose directory is
    /// that location or one of its parents: files a warning (InstallCatalog 161) that names
    /// where the directory was made and says that it is left in place. It is not handed to the
    /// clean-up, which would remove it through a path that another user could change. Anything
    /// else is logged and ignored.
    void noteLeftDirectory(const Str& line);

private:
    bool wasAsked(int typeId) const;

    InstallHost& host_;
    std::vector<char> asked_; // by install-type position
    // The directories that each type's "CREATED:" lines added to the host's scoutCreated.
    std::vector<std::pair<int, Str>> created_;
};
