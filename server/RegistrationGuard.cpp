// RegistrationGuard.cpp: the walk of the registration's locations before it runs.
#include "server/RegistrationGuard.h"

#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/ShellWord.h"

#include <sstream>
#include <string>

Array<Str> locationsNamedBy(const InstallHost& server, const Str& script) {
    Array<Str> locations;
    const Array<InstallTypeData>& table = InstallType::data;
    for (int i = 0; i < table.length(); i++) {
        const InstallTypeData& type = table[i];
        if (type.variable() || type.name().empty() || type.name() == "IP")
            continue;
        Str location = argInfo.config.translate(&server, Str("@") + type.name() + "@", false);
        if (location.empty() || location[0] != '/' || !script.contains(location))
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
    Str script("set -f\n");
    script += trust_path_function;
    // Whether a location exists is asked before its walk: what exists then is walked whole,
    // and a component another user makes later is that user's, which the walk refuses.
    script += "for CP in";
    for (int i = 0; i < locations.length(); i++)
        script += Str(" ") + shellQuote(locations[i]);
    script += "\ndo\n"
              "E=0;if [ -d \"$CP\" ];then E=1;fi\n"
              "trustPath\n"
              "if [ -z \"$UW\" ] && [ $E = 0 ];then\n"
              "case \"$TM\" in ????????w*) UW=MISSING;; esac\n"
              "fi\n"
              "if [ -n \"$UW\" ];then echo \"UNSAFE:$UW:$UP\";else echo SAFE;fi\n"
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
    const std::string unsafe = "UNSAFE:";
    int answered = 0;
    bool checked = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "SAFE" && answered < locations.length()) {
            answered++;
        } else if (line.compare(0, unsafe.size(), unsafe) == 0 && answered < locations.length()) {
            verdict.answered = true;
            verdict.refused = Str(line.substr(unsafe.size()).c_str()) + " (on the way to " +
                              locations[answered] + ")";
            return verdict;
        } else if (line == "CHECKED") {
            checked = true;
        }
    }
    verdict.answered = checked && answered == locations.length();
    return verdict;
}
