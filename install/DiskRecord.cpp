// install/DiskRecord.cpp: the disk record line of a scout reply, parsed into a FileSystemInfo,
// and the record's dump.
//
// A record reads "DF_DATA#directory#device#available:unit#mount point" (see FileSystemInfo.h).
// Every outcome, understood or not, is written to the debug log with the record's dump.
#include "install/FileSystemInfo.h"

#include "install/DebugLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char kTag[] = "DF_DATA#";

// An absolute path: "/..." or "\...", or a drive-letter path such as "C:...".
bool isPath(const std::string& text) {
    if (text.empty())
        return false;
    if (text[0] == '/' || text[0] == '\\')
        return true;
    char first = text[0];
    bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return letter && text.size() >= 2 && text[1] == ':';
}

// The decimal number at the start of text as atoi reads it (leading blanks, a sign, digits),
// but into 64 bits and saturated, so that a disk of 2 TiB or more never wraps.
int64_t leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// The exported directory and the rest of the client path joined with exactly one "/".
std::string joinExported(const std::string& exported, const std::string& rest) {
    size_t start = 0;
    while (start < rest.size() && rest[start] == '/')
        ++start;
    if (start == rest.size())
        return exported;
    size_t end = exported.size();
    while (end > 0 && exported[end - 1] == '/')
        --end;
    return exported.substr(0, end) + "/" + rest.substr(start);
}

Str toStr(const std::string& text) {
    return Str(text.data(), static_cast<int>(text.size()));
}

} // namespace

std::ostream& operator<<(std::ostream& out, const FileSystemInfo& fs) {
    out << "\tserver=" << fs.server << ":" << fs.serverPath << "\n";
    out << "\tclient=" << fs.client << ":" << fs.clientPath << "\n";
    out << "\tkbytesFree=" << fs.kbytesFree << "\tserverDevice=" << fs.serverDevice << "\n";
    out << "\tserverMountedOn=" << fs.serverMountedOn << "\tmountedOn=" << fs.mountedOn << "\n";
    return out;
}

int InstallHost::processDfSequence(Str reply, FileSystemInfo& fs) const {
    fs.client = name;
    const std::string text(reply.chars(), reply.length());
    std::string record;
    size_t tag = text.find(kTag);
    if (tag != std::string::npos) {
        record = text.substr(tag + sizeof kTag - 1);
        record = record.substr(0, record.find('\n'));
    }
    if (record.empty()) {
        dbFile << "pdfs failed, seq=" << reply << std::endl;
        return 0;
    }

    std::vector<std::string> fields(1);
    for (char c : record) {
        if (c == '#')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() != 4) {
        dbFile << "pdfs (df # failed, missing tokens): " << record << std::endl;
        return 0;
    }
    const std::string& device = fields[1];
    const std::string& available = fields[2];

    fs.clientPath = toStr(fields[0]);
    if (!isPath(fields[0])) {
        dbFile << "pdfs pwd failed, not a path:\n" << fs << std::flush;
        return 0;
    }
    fs.serverPath = toStr(device);

    fs.kbytesFree = leadingNumber(available);
    size_t colon = available.find(':');
    if (colon != std::string::npos && available.compare(colon + 1, std::string::npos, ".5k") == 0)
        fs.kbytesFree /= 2;

    std::string mountedOn = fields[3];
    fs.mountedOn = toStr(mountedOn);
    if (!isPath(mountedOn)) {
        dbFile << "pdfs (mo not a path, failed)\n" << fs << std::flush;
        return 0;
    }
    while (mountedOn.size() >= 2 && mountedOn.back() == '/')
        mountedOn.pop_back();
    fs.mountedOn = toStr(mountedOn);

    size_t split = device.find(':');
    if (split == std::string::npos) {
        fs.serverDevice = toStr(device);
        fs.serverPath = fs.clientPath;
        fs.server = fs.client;
        fs.serverMountedOn = fs.mountedOn;
        dbFile << "pdfs local\n" << fs << std::flush;
        return 1;
    }

    const std::string exported = device.substr(split + 1);
    fs.server = toStr(device.substr(0, split));
    fs.serverPath = toStr(exported);
    fs.serverMountedOn = toStr(exported);
    if (fields[0].size() < mountedOn.size()) {
        dbFile << "pdfs (df failed): mo\n" << fs << std::flush;
        return 0;
    }
    fs.serverPath = toStr(joinExported(exported, fields[0].substr(mountedOn.size())));
    dbFile << "pdfs remote\n" << fs << std::flush;
    return 1;
}
