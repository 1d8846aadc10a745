// Registration.cpp: filling the registration script's fields and running the script on the
// server host.
#include "server/Registration.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/InstallHost.h"
#include "install/Status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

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

namespace {

// One piece of the script: text to fill, or the delimiter word of a here-document (in its
// operator or on its end line), which becomes the run's marker.
struct Piece {
    std::string text;
    bool delimiter = false;
    int hereDocument = -1; // which here-document a delimiter belongs to
};

struct HereDocument {
    std::string word;
    bool stripTabs = false; // <<-: the end line may begin with tabs
    bool ended = false;     // its end line was found
};

void addText(std::vector<Piece>& pieces, const std::string& text) {
    if (text.empty())
        return;
    if (!pieces.empty() && !pieces.back().delimiter)
        pieces.back().text += text;
    else
        pieces.push_back({text, false, -1});
}

bool endsWord(char c) {
    return c == ' ' || c == '\t' || std::strchr(";|&<>()", c) != nullptr;
}

// Splits a command line of the script at the delimiter words of its here-document operators
// (<<WORD, <<'WORD', <<"WORD", <<-WORD; not inside quotes or after a comment's #), which
// are appended to documents in order.
void splitCommandLine(const std::string& line, std::vector<Piece>& pieces,
                      std::vector<HereDocument>& documents, std::vector<int>& opened) {
    bool single = false, doubled = false;
    size_t from = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (single) {
            single = c != '\'';
            continue;
        }
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '"') {
            doubled = !doubled;
            continue;
        }
        if (doubled)
            continue;
        if (c == '\'') {
            single = true;
            continue;
        }
        if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            break;
        if (line.compare(i, 3, "<<<") == 0) { // a here-string
            i += 2;
            continue;
        }
        if (line.compare(i, 2, "<<") != 0)
            continue;
        size_t j = i + 2;
        HereDocument document;
        if (j < line.size() && line[j] == '-') {
            document.stripTabs = true;
            ++j;
        }
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t'))
            ++j;
        size_t start = j, end = j;
        bool quotedWord = j < line.size() && (line[j] == '\'' || line[j] == '"');
        if (quotedWord) {
            start = j + 1;
            end = line.find(line[j], start);
            if (end == std::string::npos)
                return addText(pieces, line.substr(from));
        } else {
            while (end < line.size() && !endsWord(line[end]))
                ++end;
        }
        if (end == start) // no word: not an operator the shell would take
            continue;
        document.word = line.substr(start, end - start);
        addText(pieces, line.substr(from, start - from));
        pieces.push_back({document.word, true, static_cast<int>(documents.size())});
        opened.push_back(static_cast<int>(documents.size()));
        documents.push_back(document);
        from = end;
        i = quotedWord ? end : end - 1; // the loop goes on after the word and its quote
    }
    addText(pieces, line.substr(from));
}

// The script in pieces: the text between here-document delimiters, and the delimiters of
// every here-document whose end line was found (the others are left as text).
std::vector<Piece> splitAtDelimiters(const std::string& script) {
    std::vector<Piece> pieces;
    std::vector<HereDocument> documents;
    std::vector<int> waiting; // here-documents whose bodies follow, in order
    size_t next = 0;
    size_t pos = 0;
    while (pos < script.size()) {
        size_t newline = script.find('\n', pos);
        size_t end = newline == std::string::npos ? script.size() : newline;
        std::string line = script.substr(pos, end - pos);
        if (next < waiting.size()) {
            HereDocument& document = documents[static_cast<size_t>(waiting[next])];
            size_t tabs = 0;
            if (document.stripTabs)
                while (tabs < line.size() && line[tabs] == '\t')
                    ++tabs;
            if (line.compare(tabs, std::string::npos, document.word) == 0) {
                addText(pieces, line.substr(0, tabs));
                pieces.push_back({document.word, true, waiting[next]});
                document.ended = true;
                ++next;
            } else {
                addText(pieces, line);
            }
        } else {
            splitCommandLine(line, pieces, documents, waiting);
        }
        if (newline != std::string::npos)
            addText(pieces, "\n");
        pos = end + 1;
    }
    for (Piece& piece : pieces)
        if (piece.delimiter && !documents[static_cast<size_t>(piece.hereDocument)].ended)
            piece.delimiter = false;
    return pieces;
}

// A fresh random text of 16 hexadecimal digits.
std::string randomHex() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(device()),
                  static_cast<unsigned>(device()));
    return text;
}

std::string filledFields(const std::string& text, const RegistrationFields& fields) {
    const Field table[] = {
        {"%Catalog%", toStd(toolStringText(fields.catalog))},
        {"%Locations%", toStd(fields.locations)},
        {"%revision%", singleQuoteText(toStd(toolStringText(fields.revision)))},
        {"%number_patch_aliases%", std::to_string(fields.patchIds.length())},
        {"%patch_aliases%", singleQuoteText(patchAliases(fields.patchIds))},
        {"%Variables%", withXAfterNewlines(toStd(toolStringText(fields.variables)))},
    };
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
    return out;
}

} // namespace

Str fillRegistrationScript(const Str& script, const RegistrationFields& fields) {
    return fillRegistrationScript(script, fields, randomHex);
}

Str fillRegistrationScript(const Str& script, const RegistrationFields& fields,
                           const std::function<std::string()>& randomPart) {
    std::vector<Piece> pieces = splitAtDelimiters(toStd(script));
    std::string filledText; // every piece but the delimiters, to check the marker against
    for (Piece& piece : pieces) {
        if (!piece.delimiter) {
            piece.text = filledFields(piece.text, fields);
            filledText += piece.text;
        }
    }
    const int kTries = 64;
    std::string part;
    for (int i = 0; i < kTries && part.empty(); ++i) {
        part = randomPart();
        if (part.empty() || filledText.find(part) != std::string::npos)
            part.clear();
    }
    if (part.empty())
        return Str();
    std::string out;
    for (const Piece& piece : pieces)
        out += piece.delimiter ? piece.text + "_" + part : piece.text;
    return Str(out.c_str(), static_cast<int>(out.size()));
}

bool runRegistration(const InstallHost& server, const Str& script) {
    Str shell = argInfo.config.translate(nullptr, Str("@Shell@")) + " -x";
    Str command = shell + "; echo " + kStatusMarker + "$?";
    status("Registering installation information...");
    if (script.empty()) {
        reportFailure("the registration script could not be filled in");
        return false;
    }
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
