// install/Scouting.cpp: the scout script of a host and its run.
//
// One shell run per host asks about every selected install type. The host's probeForInstall
// script (built-in configuration) reads the input lines and writes one status line for each,
// in input order:
//   "CREATE_FAILURE:" type          the directory is missing and may not be created
//   "READONLY:" type                the directory, or the claim file in it, cannot be made
//   "INSTALLED:" type               the installed file is there, without a marker file
//   "PUSHED:" host ":" type         the installed file is there; the marker file's contents
//   "GETFROM:" HN ":" type          claimed for this host ("GETFROM:" HN in the claim file);
//                                   the disk record line "DF_DATA#..." follows at once
//   "GETFROM:" other ":" type       another host's claim
// and, before a type's status line, "CREATED:" type ":" directory for each directory it made.
// In place of a status line, "UNSAFE:" type ":" reason ":" path refuses a location whose path
// another user could change (a component owned by another user than root and the user the
// scout runs as, one that every user may write without the sticky bit, one that its group may
// write when another user can be in that group, another user's link in a directory that others
// may write, or a component the walk cannot follow), followed by "LEFT:" type ":" directory
// ":" where for each directory made for it, which stays; the probe walks the path once, making
// what is missing on it one directory at a time in a parent that has just passed the walk, and
// claims only after that walk.
// The planning parses the reply, taking only answers to the types asked about, once each
// (ScoutAnswers.h); fileUnansweredScoutTypes catches types that got no line.
#include "install/ScoutScript.h"

#include "install/Args.h"
#include "install/CommandStarterFailures.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/OwnEnvironment.h"
#include "install/ShellWord.h"

namespace {

// The installed file of a forced type: a name that never exists, so the type is never found
// installed and is claimed afresh.
const char kNeverThere[] = "NoWaYThiExistS";

// Catalog message that refuses a word of a type's input line.
const long kRefusedScoutWord = 153;

bool fitsRole(const InstallHost& host, InstallType type) {
    int role = type.validFor();
    if (host.getName() == argInfo.host)
        return role == 1 || role == 3;
    return role == 2 || role == 3;
}

// Why value cannot be a word of an input line ("" when it can): the shell must take it as it
// stands, echo must not read it as an option, and the probe's "read T RD AD IF" must see
// exactly one word.
Str wordRefusal(const Str& what, const Str& value) {
    if (value.empty())
        return Str("Error: refusing an empty value as ") + what + ".";
    if (!isShellSafeValue(value))
        return refusedValueMessage(what, value);
    if (value.chars()[0] == '-')
        return Str("Error: refusing `") + value + "' as " + what + ": it may not begin with '-'.";
    return Str();
}

// The input line of a selected type, or "" after filing a failure for a word that is refused.
Str inputLine(const InstallHost& host, InstallType type) {
    const Str& typeName = type.myName();
    Str arch = host.archSpecificPart(type);
    if (arch.empty())
        arch = "EMPTY";
    Str installed = type.forceInstall() ? Str(kNeverThere) : host.fileThereIfInstalled(type);

    struct Word {
        const char* what;
        const Str& value;
    } words[] = {
        {"the name", typeName},
        {"the location", type.myPath()},
        {"the architecture part", arch},
        {"the installed file", installed},
    };
    for (const Word& word : words) {
        Str refusal = wordRefusal(Str(word.what) + " of the install type " + typeName, word.value);
        if (!refusal.empty()) {
            dbFile << "Not scouting " << typeName << ": " << refusal << std::endl;
            recordHostFailure(host.getName(), kRefusedScoutWord, type.myLabel(), refusal);
            return Str();
        }
    }
    return Str("echo ") + typeName + " " + type.myPath() + " " + arch + " " + installed + ";\n";
}

} // namespace

Str scoutScript(InstallHost& host) {
    host.scoutSelected = Array<int>();
    const Configuration& config = argInfo.config;
    // The environment of the installer's own comes first: defaultPath is the configuration's.
    Str script = Str(kOwnEnvironment) + config.translate(&host, "@defaultPath@");
    script += Str(";PFN=") + shellQuote(host.probeFile());
    script += Str(";HN=") + shellQuote(host.getName());
    script += ";(\n";

    // By index: substituting a location may reach the table, which only ever grows.
    for (int i = 0; i < InstallType::data.length(); ++i) {
        InstallType type(i);
        if (type.myPath().contains('@')) {
            // A location never carries the installation password. setPath reads a trailing
            // "!" as the force flag, which the stored location no longer shows: hand it on.
            Str substituted = config.translate(&host, type.myPath(), false);
            if (type.forceInstall())
                substituted += "!";
            type.setPath(substituted);
        }
        if (!type.enabled() || type.variable() || host.checkPath(type.myPath(), type) <= 0 ||
            !fitsRole(host, type))
            continue;
        // Failed before scouting (a value of the install index refused for this host): the
        // type stays out of the plan.
        if (host.getState(type) == FS_FAILED) {
            dbFile << "Not scouting " << type.myName() << ": it failed its checks on "
                   << host.getName() << std::endl;
            continue;
        }
        Str line = inputLine(host, type);
        if (line.empty())
            continue;
        script += line;
        host.scoutSelected.put(type.myId());
    }

    script += "\n) |";
    if (host.scoutSelected.empty())
        return Str();
    return script + config.translate(&host, "@probeForInstall@");
}

Str InstallHost::scoutForInstall() {
    Str script = scoutScript(*this);
    if (script.empty()) {
        dbFile << "Nothing to scout!" << std::endl;
        return Str();
    }
    Str shell = argInfo.config.translate(this, "@Shell@");
    Str output, error;
    runCommand(shell, script, output, error, INPUT_STRING);
    return output;
}
