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

#include <sys/utsname.h>
#include <unistd.h>

namespace {

Str cachedLocalName;
bool localNameSetUp = false;
Array<Str> localNames;

// The interpreter type of the first identity line whose expression has a non-empty leftmost
// match in output; empty when no line wins.
Str matchIdentity(const Str& table, const Str& output, const char* host) {
    std::string lines(table.chars(), table.length());
    size_t start = 0;
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        start = end + 1;
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        Str type(line.data(), static_cast<int>(equals));
        Str expression(line.data() + equals + 1, static_cast<int>(line.size() - equals - 1));
        Regex regex(expression.chars());
        int matchLength = 0;
        int position = regex.search(output.chars(), output.length(), matchLength, 0);
        if (position >= 0 && matchLength > 0) {
            dbFile << "Found host match, " << host << "==" << type << std::endl;
            return type;
        }
    }
    return Str();
}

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
    Str found = matchIdentity(table, output, host);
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
