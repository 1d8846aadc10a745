// RegistrationGuard.cpp: the walk of the registration's locations before it runs.
#include "server/RegistrationGuard.h"

#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/OwnEnvironment.h"
#include "install/ScoutAnswers.h"
#include "install/ShellWord.h"

#include <sstream>
#include <string>

namespace {

// The location of the table's type on the server, or "" for a type that has none (a variable,
// the installation password, a relative path).
Str locationOf(const InstallHost& server, const InstallTypeData& type) {
    if (type.variable() || type.name().empty() || type.name() == "IP")
        return Str();
    Str location = argInfo.config.translate(&server, Str("@") + type.name() + "@", false);
    if (location.empty() || location[0] != '/')
        return Str();
    return location;
}

} // namespace

Str labelOfLocation(const InstallHost& server, const Str& location) {
    const Array<InstallTypeData>& table = InstallType::data;
    for (int i = 0; i < table.length(); i++) {
        if (locationOf(server, table[i]) == location)
            return InstallType(i).myLabel();
    }
    return Str();
}

Array<Str> locationsNamedBy(const InstallHost& server, const Str& script) {
    Array<Str> locations;
    const Array<InstallTypeData>& table = InstallType::data;
    for (int i = 0; i < table.length(); i++) {
        Str location = locationOf(server, table[i]);
        if (location.empty() || !script.contains(location))
            continue;
        bool known = false;
        for (int k = 0; k < locations.length() && !known; k++)
            known = locations[k] == location;
        if (!known)
            locations.put(location);
    }
    return locations;
}

Str registrationGuardScript(const Array<Str>& locations) {
    Str script(kOwnEnvironment);
    script += "set -f\n";
    script += trust_path_function;
    // Whether a location exists is asked before its walk: what exists then is walked whole,
    // so that a component missing on the way (one another user moved away meanwhile) refuses
    // it, and a component another user makes later is that user's, which the walk refuses.
    script += "LN=0\nfor CP in";
    for (int i = 0; i < locations.length(); i++)
        script += Str(" ") + shellQuote(locations[i]);
    script += "\ndo\n"
              "LN=$((LN+1))\n"
              "E=0;TS=\"\";if [ -d \"$CP\" ];then E=1;TS=1;fi\n"
              "trustPath\n"
              "if [ -z \"$UW\" ] && [ $E = 0 ];then\n"
              "case \"$TM\" in ????????w*) UW=MISSING;; esac\n"
              "fi\n"
              "if [ -n \"$UW\" ];then trustRefusal $LN;else echo SAFE;fi\n"
              "done\n"
              "echo CHECKED\n";
    return script;
}

RegistrationGuardVerdict walkRegistrationLocations(const InstallHost& server,
                                                   const Array<Str>& locations) {
    RegistrationGuardVerdict verdict;
    if (locations.empty()) {
        verdict.answered = true;
        return verdict;
    }
    Str output, error;
    Str shell = argInfo.config.translate(&server, Str("@Shell@"));
    server.runCommand(shell, registrationGuardScript(locations), output, error,
                      InstallHost::INPUT_STRING);
    std::istringstream lines(std::string(output.chars(), static_cast<size_t>(output.length())));
    int answered = 0;
    bool checked = false;
    for (std::string text; std::getline(lines, text);) {
        Str line(text.c_str());
        WalkRefusal refusal;
        if (line == "SAFE" && answered < locations.length()) {
            answered++;
        } else if (readWalkRefusal(line, refusal) && answered < locations.length() &&
                   refusal.subject == Str(std::to_string(answered + 1).c_str())) {
            verdict.answered = true;
            verdict.location = locations[answered];
            verdict.reason = refusal.reason;
            verdict.component = refusal.component;
            verdict.refused = refusal.reason + ":" + refusal.component + " (on the way to " +
                              verdict.location + ")";
            return verdict;
        } else if (line == "CHECKED") {
            checked = true;
        }
    }
    verdict.answered = checked && answered == locations.length();
    return verdict;
}
