// InstalledLocations.cpp: the run-wide table of installed locations and its registration text.
#include "install/InstalledLocations.h"

#include "install/DebugLog.h"

#include <string>

Array<InstalledLocation> installedLocations;

// Logs the six values before appending, so the debug log shows every registration in call order; a
// repeated registration is appended again, not merged.
void RegisterInstalled(const Str& host, const Str& location, const Str& type, const Str& arch,
                       const Str& description, const Str& how) {
    dbFile << "registering location(" << host << "," << location << "," << type << "," << arch
           << "," << description << "," << how << ")" << std::endl;
    installedLocations.put(InstalledLocation{host, location, type, arch, description, how});
}

// Builds the text in a std::string and converts once at the end; each field is written between
// double quotes as it stands, and fields are separated by one space. One entry gives { 1 { "h"
// "/opt" "BIN" "a" "d" "w" } }.
Str locationsList() {
    std::string text = "{ " + std::to_string(installedLocations.length());
    for (int i = 0; i < installedLocations.length(); ++i) {
        const InstalledLocation& entry = installedLocations[i];
        text += " { ";
        for (const Str* field : {&entry.host, &entry.location, &entry.type, &entry.arch,
                                 &entry.description, &entry.how}) {
            if (field != &entry.host)
                text += ' ';
            text += '"';
            text.append(field->chars(), field->length());
            text += '"';
        }
        text += " }";
    }
    text += " }";
    return Str(text.data(), static_cast<int>(text.size()));
}
