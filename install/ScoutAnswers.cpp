// install/ScoutAnswers.cpp: the checks on a host's scout reply, and a scouted type that got no
// answer is a failure, never "nothing to do".
#include "install/ScoutAnswers.h"

#include "install/CommandStarterFailures.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"

#include <cstring>

namespace {

// Catalog message for a type the scout asked about and got no answer for.
const long kUnansweredScout = 152;

const char kCreatedWord[] = "CREATED:";
const int kCreatedWordLength = sizeof kCreatedWord - 1;

bool isHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool isStatusWord(const Str& status) {
    return status == "CREATE_FAILURE" || status == "READONLY" || status == "INSTALLED" ||
           status == "PUSHED" || status == "GETFROM";
}

// Whether dir is location itself or a directory on the way to it.
bool onTheWayTo(const Str& dir, const Str& location) {
    if (dir.empty() || location.empty())
        return false;
    if (dir == location)
        return true;
    return dir.length() < location.length() &&
           std::memcmp(dir.chars(), location.chars(), dir.length()) == 0 &&
           (dir.lastchar() == '/' || location.chars()[dir.length()] == '/');
}

} // namespace

void fileUnansweredScoutTypes(InstallHost& host) {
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
    return std::memchr(line.chars(), '\0', static_cast<size_t>(line.length())) == nullptr;
}

bool isCreatedDirectoryLine(const Str& line) {
    return line.length() > kCreatedWordLength &&
           std::strncmp(line.chars(), kCreatedWord, kCreatedWordLength) == 0;
}

ScoutQuestions::ScoutQuestions(InstallHost& host) : host_(host) {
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
    Str rest(line.chars() + kCreatedWordLength, line.length() - kCreatedWordLength);
    int colon = rest.index(':');
    int id = colon < 0 ? -1 : InstallType::id(Str(rest.chars(), colon));
    Str dir = colon < 0 ? Str() : Str(rest.chars() + colon + 1, rest.length() - colon - 1);
    if (!wasAsked(id) || host_.getState(InstallType(id)) != FS_UNKNOWN ||
        !onTheWayTo(dir, host_.archPath(InstallType(id), '/'))) {
        dbFile << "Ignoring the line: no directory made for a type asked about" << std::endl;
        return;
    }
    for (int i = 0; i < host_.scoutCreated.length(); ++i) {
        if (host_.scoutCreated[i] == dir)
            return;
    }
    dbFile << "The scout made " << dir << " on " << host_.getName() << std::endl;
    host_.scoutCreated.put(dir);
}
