// Configuration.cpp: the configuration store and its text format.
#include "install/Configuration.h"

#include <fstream>
#include <sstream>
#include <string>

#include "install/DebugLog.h"
#include "install/InstallType.h"

namespace {

// Lines up to this length are what the format promises; longer ones are read whole.
const std::string::size_type kLongestPromisedLine = 1999;

const char kGeneric[] = "generic";

// The first line of a value, with "..." when more lines follow.
Str firstLineOf(const Str& value) {
    // index gives a negative position when there is no newline, so a one-line value comes back
    // whole; "a\nb" becomes "a...".
    int nl = value.index('\n');
    if (nl < 0)
        return value;
    return Str(value.chars(), nl) + "...";
}

} // namespace

Configuration::Configuration(const Str& fileName) {
    addFile(fileName);
}

Configuration::Configuration(const char* text) {
    addData(text);
}

Configuration::Configuration(const char* const* pieces) {
    addData(pieces);
}

int Configuration::addFile(const Str& fileName) {
    // The name is added to sources before the open, so a file that fails to open still shows
    // there.
    sources += "+";
    sources += fileName;
    std::ifstream in(fileName.chars());
    if (!in) {
        dbFile << "can't open configuration file `" << fileName << "'" << std::endl;
        return 0;
    }
    parse(in);
    return 1;
}

void Configuration::addData(const char* text) {
    sources += "+(Str)";
    std::istringstream in(text ? text : "");
    parse(in);
}

void Configuration::addData(const char* const* pieces) {
    sources += "+(StrList)";
    std::string joined;
    for (const char* const* p = pieces; p && *p; ++p)
        joined += *p;
    std::istringstream in(joined);
    parse(in);
}

void Configuration::parse(std::istream& in) {
    // valid becomes 1 on every parse, even when the text holds no entry or only dropped ones.
    valid = 1;
    std::string type, id, value;
    bool headerRead = false;
    int valueLines = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > kLongestPromisedLine)
            dbFile << "Configuration line of " << line.size() << " characters read whole"
                   << std::endl;
        if (line.empty() || line[0] == '#')
            continue;
        // A "%%" with no header before it, such as a second "%%" in a row, closes an entry with
        // empty type and key, which is logged as invalid.
        if (line.compare(0, 2, "%%") == 0) {
            if (!type.empty() && !id.empty()) {
                store(Str(type.data(), static_cast<int>(type.size())),
                      Str(id.data(), static_cast<int>(id.size())),
                      Str(value.data(), static_cast<int>(value.size())));
            } else {
                dbFile << "Invalid configuration entry: type=" << type << ", id=" << id
                       << std::endl;
            }
            type.clear();
            id.clear();
            value.clear();
            headerRead = false;
            valueLines = 0;
            continue;
        }
        if (!headerRead) {
            headerRead = true;
            // The header splits at its first blank: "generic Shell" gives type "generic" and key
            // "Shell", and "a b c" gives key "b c". A header without a blank leaves both empty, so
            // the entry is dropped at its "%%".
            std::string::size_type blank = line.find(' ');
            if (blank != std::string::npos) {
                type = line.substr(0, blank);
                id = line.substr(blank + 1);
            }
            continue;
        }
        // A newline goes only between value lines: the lines "x" and "y" give "x\ny", with none
        // after the last.
        if (valueLines++ > 0)
            value += '\n';
        value += line;
    }
    if (headerRead)
        dbFile << "Unterminated configuration entry dropped: type=" << type << ", id=" << id
               << std::endl;
}

void Configuration::store(const Str& type, const Str& id, const Str& value) {
    dbFile << "New configuration item: type=" << type << ", id=" << id << "\n"
           << firstLineOf(value) << std::endl;
    // Entries read from text are stored as not given from outside, so replacing an entry here also
    // clears an earlier outside mark.
    if (put(type, id, value, false))
        dbFile << "replacing ci" << std::endl;
}

bool Configuration::put(const Str& type, const Str& id, const Str& value, bool fromOutside) {
    int index, genericIndex;
    if (locate(type, id, index, genericIndex)) {
        items[index].value = value;
        items[index].fromOutside = fromOutside;
        return true;
    }
    // locate left index at the sorted position, so inserting there keeps the order by key and
    // type.
    items.insert(ConfigurationItem(type, id, value, fromOutside), index);
    return false;
}

int Configuration::locate(const Str& type, const Str& id, int& index, int& genericIndex) const {
    genericIndex = -1;
    const int n = items.length();
    if (n == 0) {
        index = 0;
        return 0;
    }
    int start;
    // Checking the last key first means a key above every stored one is appended at n with no
    // scan.
    int last = compare(id, items[n - 1].id);
    if (last > 0) {
        index = n;
        return 0;
    }
    if (last == 0) {
        // Walking back from the end finds the first entry of the last key's run.
        start = n - 1;
        while (start > 0 && compare(items[start - 1].id, id) == 0)
            start--;
    } else {
        // The last key is greater, so the scan stops inside the list.
        for (start = 0;; start++) {
            int c = compare(items[start].id, id);
            if (c == 0)
                break;
            if (c > 0) {
                index = start;
                return 0;
            }
        }
    }

    const bool wantGeneric = type == kGeneric;
    int pos = start;
    // A "generic" entry can only be the first of its key's run, so only that slot is checked for
    // it.
    if (items[pos].type == kGeneric) {
        genericIndex = pos;
        if (wantGeneric) {
            index = pos;
            return 1;
        }
        pos++;
    } else if (wantGeneric) {
        index = start; // a generic entry goes to the front of its key's run
        return 0;
    }
    // The other types ascend, so the scan stops at the first larger one. For a run of generic, aix
    // and hpux10, looking for "bsd" passes aix and stops at hpux10, returning 0 with index at
    // hpux10's slot.
    for (; pos < n && compare(items[pos].id, id) == 0; pos++) {
        int c = compare(type, items[pos].type);
        if (c < 0)
            break;
        if (c == 0) {
            index = pos;
            return 1;
        }
    }
    index = pos;
    return 0;
}

void Configuration::define(const Str& type, const Str& id, const Str& value) {
    // A key that names an install type goes to that type's path, and the store is left untouched.
    if (InstallType::id(id) >= 0) {
        dbFile << "Warning: defining variable " << id << " which is an InstallType." << std::endl;
        InstallType(InstallType::id(id)).setPath(value);
        return;
    }
    if (put(type, id, value, true))
        dbFile << "Redefining " << id << ", type =" << type << std::endl;
}

Str Configuration::dump() const {
    Str text;
    for (int i = 0; i < items.length(); i++) {
        const ConfigurationItem& item = items[i];
        text += item.type;
        text += " ";
        text += item.id;
        text += "\n";
        text += item.value;
        // Each entry is written as a header line, its value and a closing "%%" line, the entry
        // layout that parse reads.
        text += "\n%%\n";
    }
    return text;
}
