// install/ScoutAnswers.cpp: the checks on a host's scout reply, and a scouted type that got no
// answer is a failure, never "nothing to do".
#include "install/ScoutAnswers.h"

#include "install/CommandStarterFailures.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/InstallCatalogMessage.h"
#include "install/InstallHost.h"
#include "install/PathBelow.h"

#include <cstring>

namespace {

// Catalog message for a type the scout asked about and got no answer for.
const long kUnansweredScout = 152;

// Each word ends in its colon and is matched only where the line also carries more text after it,
// so a bare "CREATED:" counts as no such line.
const char kCreatedWord[] = "CREATED:";
const char kUnsafeWord[] = "UNSAFE:";
const char kLeftWord[] = "LEFT:";
// These two carry a value after '=', so they are tested as prefixes in unsafeLocationMessage and
// not through kRefusals.
const char kOwnerReason[] = "OWNER=";
const char kGroupReason[] = "GROUP=";

// Catalog messages that refuse a location another user could change, by the walk's reason.
const long kOwnedByAnotherUser = 154;
const long kWritableByItsGroup = 163;
// It is also the fallback: a reason found in no table and matching no prefix keeps this number.
const long kNotExamined = 157;
const struct {
    const char* reason;
    long number;
} kRefusals[] = {
    {"WRITABLE", 155}, {"LINK", 156},    {"UNREADABLE", 157}, {"VANISHED", 158}, {"KIND", 159},
    {"TARGET", 160},   {"MISSING", 162}, {"SHARED", 164},     {"ACL", 166},      {"ACLKIND", 167},
};
// Reasons that name an entry of an access control list, its parts joined by '/': one that lets
// another user write, and one of a kind the walk does not know.
const struct {
    // "ACLENTRY=" does not begin with "ACL=", so at most one of these prefixes fits a reason,
    // while a bare "ACL" is matched exactly through kRefusals.
    const char* prefix;
    long number;
} kAclEntryRefusals[] = {{"ACL=", 165}, {"ACLENTRY=", 168}};

// Catalog message for a directory made for a refused location and left in place.
const long kLeftInPlace = 161;

// Tests plain ASCII ranges, so any byte of 0x80 or above fails whatever the signedness of char.
bool isHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Whether line is word followed by more text.
bool beginsWith(const Str& line, const char* word) {
    // The length test demands at least one character past the word: "LEFT:" alone is 5 characters,
    // not more than the word's 5, and so fails.
    return line.length() > static_cast<int>(std::strlen(word)) && line.contains(word, 0);
}

// Exact comparison with the five words: lowercase or a trailing blank makes no status.
bool isStatusWord(const Str& status) {
    return status == "CREATE_FAILURE" || status == "READONLY" || status == "INSTALLED" ||
           status == "PUSHED" || status == "GETFROM";
}

bool isDigits(const Str& text) {
    // Empty text and text of more than 10 characters fail before the loop, so "12345678901" is no
    // uid even though every character is a digit.
    if (text.empty() || text.length() > 10)
        return false;
    for (int i = 0; i < text.length(); ++i) {
        if (text.chars()[i] < '0' || text.chars()[i] > '9')
            return false;
    }
    return true;
}

// text as a message may show it: every character that does not print becomes '?'.
Str printable(const Str& text) {
    // One '?' per byte: "a\tb" becomes "a?b", and each byte of a multi-byte character becomes its
    // own '?'.
    Str shown;
    for (int i = 0; i < text.length(); ++i) {
        unsigned char c = static_cast<unsigned char>(text.chars()[i]);
        shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return shown;
}

// The text of line from pos up to the next ':' (or its end); pos moves past the ':'.
Str field(const Str& line, int& pos) {
    // Trace on "UNSAFE:T:LINK:/x" from pos 7: it returns "T" with pos 9, then "LINK" with pos 14;
    // with no ':' left, the field runs to the end and pos stops there.
    int end = pos;
    while (end < line.length() && line.chars()[end] != ':')
        ++end;
    Str text(line.chars() + pos, end - pos);
    pos = end < line.length() ? end + 1 : end;
    return text;
}

} // namespace

void fileUnansweredScoutTypes(InstallHost& host) {
    // Only the scout's selected types are checked; a second call files nothing more, since each
    // type it fails is then FS_FAILED and skipped.
    for (int i = 0; i < host.scoutSelected.length(); ++i) {
        InstallType type(host.scoutSelected[i]);
        if (host.getState(type) != FS_UNKNOWN)
            continue;
        dbFile << "No scout answer for " << type.myName() << " on " << host.getName() << std::endl;
        recordHostFailure(host.getName(), kUnansweredScout, type.myLabel(),
                          host.archPath(type, '/'));
        host.setState(type, FS_FAILED);
    }
}

bool isPlausibleHostName(const Str& name) {
    if (name.empty() || name.length() > 255)
        return false;
    for (int i = 0; i < name.length(); ++i) {
        if (!isHostNameChar(name.chars()[i]))
            return false;
    }
    return true;
}

bool isReadableReplyLine(const Str& line) {
    // memchr covers the whole length, so a NUL is found wherever it sits, even where a C-string
    // view of the line would already have ended.
    return std::memchr(line.chars(), '\0', static_cast<size_t>(line.length())) == nullptr;
}

bool isCreatedDirectoryLine(const Str& line) {
    return beginsWith(line, kCreatedWord);
}

bool isUnsafeLocationLine(const Str& line) {
    return beginsWith(line, kUnsafeWord);
}

bool readWalkRefusal(const Str& line, WalkRefusal& refusal) {
    if (!isUnsafeLocationLine(line))
        return false;
    int pos = static_cast<int>(std::strlen(kUnsafeWord));
    // Checked before anything is assigned, so a line without the colon after its subject returns
    // false with refusal untouched.
    if (line.index(':', pos) < 0)
        return false;
    refusal.subject = field(line, pos);
    refusal.reason = field(line, pos);
    // Only subject and reason stop at a ':'; the component takes all the rest, colons included,
    // and is empty when the reason ran to the end.
    refusal.component = line.from(pos);
    return true;
}

bool isLeftDirectoryLine(const Str& line) {
    return beginsWith(line, kLeftWord);
}

Message unsafeLocationMessage(const Str& label, const Str& location, const Str& reason,
                              const Str& component) {
    Array<Str> arguments;
    arguments.put(label);
    arguments.put(location);
    arguments.put(printable(component));
    // Later tests override earlier ones: the exact table, then the owner, the group and the entry
    // prefixes; an "OWNER=" value that is not all digits keeps 157 with no uid argument.
    long number = kNotExamined;
    for (const auto& refusal : kRefusals) {
        if (reason == refusal.reason)
            number = refusal.number;
    }
    if (reason.contains(kOwnerReason, 0)) {
        Str owner(reason.after('='));
        if (isDigits(owner)) {
            number = kOwnedByAnotherUser;
            arguments.put(owner);
        }
    }
    // "GROUP=" with nothing after it stays at kNotExamined, since the reason must be longer than
    // the word's six characters.
    if (reason.contains(kGroupReason, 0) &&
        reason.length() > static_cast<int>(std::strlen(kGroupReason))) {
        number = kWritableByItsGroup;
        arguments.put(printable(reason.after('=')));
    }
    for (const auto& refusal : kAclEntryRefusals) {
        if (beginsWith(reason, refusal.prefix)) {
            number = refusal.number;
            Str entry(printable(reason.after('=')));
            // Example: "ACL=user/5/w" gives the argument "user:5:w", after characters that do not
            // print have become '?'.
            entry.gsub("/", ":");
            arguments.put(entry);
        }
    }
    return installMessage(number, Any(arguments));
}

ScoutQuestions::ScoutQuestions(InstallHost& host) : host_(host) {
    // Sized to every known install type; a selected id outside that range is dropped, so wasAsked
    // is false for it instead of reading outside the vector.
    asked_.assign(static_cast<size_t>(InstallType::data.length()), 0);
    for (int i = 0; i < host.scoutSelected.length(); ++i) {
        int id = host.scoutSelected[i];
        if (id >= 0 && id < static_cast<int>(asked_.size()))
            asked_[static_cast<size_t>(id)] = 1;
    }
}

bool ScoutQuestions::wasAsked(int typeId) const {
    return typeId >= 0 && typeId < static_cast<int>(asked_.size()) &&
           asked_[static_cast<size_t>(typeId)];
}

bool ScoutQuestions::accepts(InstallType type, const Str& status, const Str& other) const {
    // The checks run in order and the first that fails is the only reason logged.
    const char* why = nullptr;
    if (!isStatusWord(status))
        why = "no status of a scout";
    else if (!wasAsked(type.myId()))
        why = "a type the scout did not ask about";
    else if (host_.getState(type) != FS_UNKNOWN)
        why = "a type already answered";
    else if (!other.empty() && !isPlausibleHostName(other))
        why = "no host name";
    if (!why)
        return true;
    dbFile << "Ignoring the line: " << why << std::endl;
    return false;
}

void ScoutQuestions::noteCreatedDirectory(const Str& line) {
    int pos = line.index(':') + 1;
    // Trace: "CREATED:T:/a/b" gives the type name "T" and, from pos 10, the directory "/a/b".
    int id = InstallType::id(field(line, pos));
    Str dir(line.from(pos));
    // wasAsked is tested first, so InstallType(id) is built only for an id in range; the location
    // must be dir or lie below it, so dir is the location or one of its parents.
    if (!wasAsked(id) || host_.getState(InstallType(id)) != FS_UNKNOWN ||
        !isAtOrBelow(host_.archPath(InstallType(id), '/'), dir)) {
        dbFile << "Ignoring the line: no directory made for a type asked about" << std::endl;
        return;
    }
    // A directory already listed returns before created_ is touched, so if two types report it,
    // only the first owns it there.
    for (int i = 0; i < host_.scoutCreated.length(); ++i) {
        if (host_.scoutCreated[i] == dir)
            return;
    }
    dbFile << "The scout made " << dir << " on " << host_.getName() << std::endl;
    host_.scoutCreated.put(dir);
    created_.emplace_back(id, dir);
}

void ScoutQuestions::refuseUnsafeLocation(const Str& line) {
    WalkRefusal walk;
    // A line that cannot be read gives id -1, which wasAsked rejects, so the empty fields of walk
    // are never used.
    int id = readWalkRefusal(line, walk) ? InstallType::id(walk.subject) : -1;
    if (!wasAsked(id) || host_.getState(InstallType(id)) != FS_UNKNOWN) {
        dbFile << "Ignoring the line: no refusal for a type asked about" << std::endl;
        return;
    }
    InstallType type(id);
    Str location = host_.archPath(type, '/');
    Message refusal = unsafeLocationMessage(type.myLabel(), location, walk.reason, walk.component);
    dbFile << "Refusing " << location << " on " << host_.getName() << ": " << printable(walk.reason)
           << " at " << printable(walk.component) << std::endl;
    hostFailures.addFailure(host_.getName(), refusal);
    // With the state FS_FAILED, later "UNSAFE:" and "CREATED:" lines for this type are ignored.
    host_.setState(type, FS_FAILED);
    host_.refusedLocations.put(RefusedLocation{location});
    // What the type's claim handed to the clean-up is taken back.
    for (const auto& made : created_) {
        if (made.first != id)
            continue;
        // Walks backwards so that del(i) shifts only entries already visited; every copy of the
        // directory is removed.
        for (int i = host_.scoutCreated.length() - 1; i >= 0; --i) {
            if (host_.scoutCreated[i] == made.second)
                host_.scoutCreated.del(i);
        }
        dbFile << "Not removing " << printable(made.second) << ": its location was refused"
               << std::endl;
    }
}

void ScoutQuestions::noteLeftDirectory(const Str& line) {
    int pos = line.index(':') + 1;
    int id = InstallType::id(field(line, pos));
    Str rest(line.from(pos));
    // An unasked type leaves location empty, which skips the loop and keeps refused false.
    Str location = wasAsked(id) ? host_.archPath(InstallType(id), '/') : Str();
    bool refused = false;
    for (int i = 0; i < host_.refusedLocations.length() && !location.empty(); ++i)
        refused = refused || host_.refusedLocations[i].location == location;
    // The directory is the first text before a ':' that names the location or a parent of it
    // (a longer one would continue with '/'); where it was made follows.
    Str made;
    // Tries each ':' from the left and stops at the first prefix that the location is at or below:
    // location "/opt/x" and rest "/opt:/var/y" give made "/var/y"; at > 0 skips an empty prefix.
    for (int at = rest.index(':'); refused && at > 0 && made.empty();
         at = rest.index(':', at + 1)) {
        if (isAtOrBelow(location, Str(rest.chars(), at)))
            made = rest.from(at + 1);
    }
    // This covers a location not refused too, since made then stays empty; made[0] is read only
    // when made is not empty.
    if (made.empty() || made[0] != '/') {
        dbFile << "Ignoring the line: no directory left for a location refused" << std::endl;
        return;
    }
    dbFile << "The scout left " << printable(made) << " on " << host_.getName() << std::endl;
    Array<Str> arguments;
    arguments.put(InstallType(id).myLabel());
    arguments.put(printable(made));
    // A warning only: the type's state stays as it is and the directory is not added to
    // scoutCreated.
    hostFailures.addWarning(host_.getName(), installMessage(kLeftInPlace, Any(arguments)));
}
