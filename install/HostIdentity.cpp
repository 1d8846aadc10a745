// install/HostIdentity.cpp: host identification and the local host's names.
#include "install/HostIdentity.h"

#include "foundation/Array.h"
#include "foundation/Regex.h"
#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/CommandStarterFailures.h"
#include "install/DebugLog.h"
#include "platform/Lookups.h"
#include "platform/Memory.h"

#include <memory>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

Str cachedLocalName;
bool localNameSetUp = false;
Array<Str> localNames;

// The `identity` table compiled: one expression per line of the form type=expression, in
// table order. Compiling can cost far more than matching (the engine's compile time doubles
// with each stacked '+'), so the table is compiled once for each identity text and kept until
// the configuration gives another text (-z or -Z in the check step, the goodbye's restore).
class IdentityTable {
public:
    // The table for text, compiled afresh when text differs from the one compiled last.
    static const IdentityTable& forText(const Str& text) {
        // Never destroyed: nothing needs it torn down, and a host identified during exit
        // would otherwise find it gone.
        static IdentityTable* table = new IdentityTable;
        if (!table->compiled_ || table->text_ != text) {
            table->compile(text);
        }
        return *table;
    }

    // The interpreter type of the first line whose expression has a non-empty leftmost match
    // in output; empty when no line wins.
    Str match(const Str& output, const char* host) const {
        for (const Line& line : lines_) {
            int matchLength = 0;
            int position = line.expression->search(output.chars(), output.length(), matchLength, 0);
            if (position >= 0 && matchLength > 0) {
                dbFile << "Found host match, " << host << "==" << line.type << std::endl;
                return line.type;
            }
        }
        return Str();
    }

private:
    struct Line {
        Str type;
        std::unique_ptr<Regex> expression;
    };

    // A line whose expression does not compile is left out with a debug-log line naming it.
    void compile(const Str& text) {
        text_ = text;
        compiled_ = true;
        lines_.clear();
        std::string all(text.chars(), text.length());
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            start = end + 1;
            size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const char* failure = nullptr;
            std::unique_ptr<Regex> expression =
                Regex::compiled(line.c_str() + equals + 1, &failure);
            if (!expression) {
                dbFile << "identity line skipped, its expression does not compile (" << failure
                       << "): " << line << std::endl;
                continue;
            }
            lines_.push_back(
                Line{Str(line.data(), static_cast<int>(equals)), std::move(expression)});
        }
    }

    Str text_;
    bool compiled_ = false;
    std::vector<Line> lines_;
};

} // namespace

InstallHost* getInstallHostObject(const char* host, const char* password, AccessMethod access,
                                  const char* type) {
    Str hostName(host);
    if (type && *type)
        return new InstallHost(hostName, type, password, access);

    Str probe = argInfo.config.translate(nullptr, "@uname@");
    dbFile << "uname:" << probe << std::endl;
    Str output, error;
    commandOnHost(hostName, genericRemoteWrapper(probe), access, password, "", output, error,
                  InstallHost::INPUT_STRING);
    if (output.empty() || output.contains("FAILED")) {
        dbFile << "Failure of the host type test, returning 0" << std::endl;
        return nullptr;
    }

    Str table = argInfo.config.translate(nullptr, "@identity@");
    dbFile << "identity info:\n" << table << std::endl;
    Str found = IdentityTable::forText(table).match(output, host);
    if (!found.empty())
        return new InstallHost(hostName, found.chars(), password, access);

    dbFile << "Can't id host " << host << "!!!" << std::endl;
    recordHostFailure(hostName, 95);
    return nullptr;
}

const Str& localName() {
    if (!localNameSetUp) {
        localNameSetUp = true;
        cachedLocalName = "";
    }
    if (!cachedLocalName.empty())
        return cachedLocalName;

    Str configured = argInfo.config.translate(nullptr, "@LocalName@");
    if (!configured.empty()) {
        cachedLocalName = configured;
        dbFile << "localName @LocalName@ override: " << cachedLocalName << std::endl;
        return cachedLocalName;
    }
    char name[65] = {0};
    if (gethostname(name, sizeof name - 1) == 0) {
        cachedLocalName = name;
        dbFile << "localName get: " << cachedLocalName << std::endl;
    } else {
        dbFile << "gethostname returned error!" << std::endl;
        utsname system;
        if (uname(&system) == 0)
            cachedLocalName = system.nodename;
        dbFile << "localName fallback get: " << cachedLocalName << std::endl;
    }
    return cachedLocalName;
}

int isLocal(const Str& host) {
    const Str& local = localName();
    if (host == local)
        return 1;
    if (localNames.empty()) {
        localNames.push(local);
        char* copy = mg_strdup(local.chars());
        hostent* entry = swstack_gethostbyname(copy);
        mg_free(copy);
        if (!entry) {
            dbFile << "Warning:  localName " << local << " not found by gethostbyname!"
                   << std::endl;
            return 0;
        }
        for (char** alias = entry->h_aliases; alias && *alias; ++alias) {
            localNames.push(Str(*alias));
            dbFile << "Adding local host alias: " << *alias << std::endl;
        }
    }
    for (int i = 0; i < localNames.length(); ++i) {
        if (localNames[i] == host) {
            dbFile << host << " is local." << std::endl;
            return 1;
        }
    }
    return 0;
}
