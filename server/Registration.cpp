// Registration.cpp: filling the registration script's fields and running the script on the
// server host.
#include "server/Registration.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"
#include "install/Status.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Follows the shell on the command line, so that the shell's exit status is printed after
// the script's own output: "/bin/sh -x; echo REGISTRATION_STATUS=$?".
const char kStatusMarker[] = "REGISTRATION_STATUS=";

std::string toStd(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// Inside single quotes on a shell line: each ' closes the quote, adds an escaped ' and
// opens it again.
std::string singleQuoteText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out;
}

std::string withXAfterNewlines(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += 'X';
    }
    return out;
}

std::string patchAliases(const Array<Str>& ids) {
    std::string out;
    for (int i = 0; i < ids.length(); ++i)
        out += "\"" + toStd(toolStringText(ids[i])) + "\" ";
    return out;
}

struct Field {
    const char* name;
    std::string value;
};

// The last line of the shell's error output that is not part of its -x trace ("+ ...").
std::string lastComplaint(const Str& error) {
    std::string text = toStd(error);
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] != '+')
            found = line;
        start = end + 1;
    }
    return found;
}

// The shell's exit status from the line after the script's output, or -1 when it is missing
// (the shell could not be run, or the command was cut short).
int shellStatus(const Str& output) {
    std::string text = toStd(output);
    size_t at = text.rfind(kStatusMarker);
    if (at == std::string::npos)
        return -1;
    const char* digits = text.c_str() + at + std::strlen(kStatusMarker);
    if (*digits < '0' || *digits > '9')
        return -1;
    return std::atoi(digits);
}

void reportFailure(const std::string& reason) {
    dbFile << "Registration failed: " << reason << std::endl;
    status(("failed: " + reason + "\n").c_str());
}

} // namespace

Str toolStringText(const Str& text) {
    std::string out;
    for (char c : toStd(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return Str(out.c_str(), static_cast<int>(out.size()));
}

Str fillRegistrationScript(const Str& script, const RegistrationFields& fields) {
    const Field table[] = {
        {"%Catalog%", toStd(toolStringText(fields.catalog))},
        {"%Locations%", toStd(fields.locations)},
        {"%revision%", singleQuoteText(toStd(toolStringText(fields.revision)))},
        {"%number_patch_aliases%", std::to_string(fields.patchIds.length())},
        {"%patch_aliases%", singleQuoteText(patchAliases(fields.patchIds))},
        {"%Variables%", withXAfterNewlines(toStd(toolStringText(fields.variables)))},
    };
    std::string text = toStd(script);
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t percent = text.find('%', pos);
        if (percent == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, percent - pos);
        pos = percent;
        const Field* match = nullptr;
        for (const Field& field : table) {
            if (text.compare(pos, std::strlen(field.name), field.name) == 0) {
                match = &field;
                break;
            }
        }
        if (match) {
            out += match->value;
            pos += std::strlen(match->name);
        } else {
            out += '%';
            ++pos;
        }
    }
    return Str(out.c_str(), static_cast<int>(out.size()));
}

bool runRegistration(const InstallHost& server, const Str& script) {
    Str shell = argInfo.config.translate(nullptr, Str("@Shell@")) + " -x";
    Str command = shell + "; echo " + kStatusMarker + "$?";
    status("Registering installation information...");
    Str output;
    Str error;
    server.runCommand(command, script, output, error, InstallHost::INPUT_STRING);
    int code = shellStatus(output);
    if (code == 0) {
        status("finished.\n");
        return true;
    }
    std::string reason = code < 0
                             ? std::string("the registration script did not run")
                             : "the registration script ended with status " + std::to_string(code);
    std::string complaint = lastComplaint(error);
    if (!complaint.empty())
        reason += " (" + complaint + ")";
    reportFailure(reason);
    return false;
}
