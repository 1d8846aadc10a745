// InstallHost.cpp: construction and naming operations of a target host.
#include "install/InstallHost.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "install/Args.h"
#include "install/DebugLog.h"

InstallHost::InstallHost(const Str& name, const char* type, const char* password,
                         AccessMethod access)
    : name(name), type(type ? type : ""), accessMethod(access),
      hostPassword(password ? password : "") {
    dbFile << "Constructing InstallHost host: " << name << " type " << this->type << '\n';
}

Str InstallHost::archSpecificPart(InstallType type) const {
    return argInfo.config.translate(this, type.myAdd());
}

const Str& localName() {
    static Str cached;
    if (!cached.empty())
        return cached;
    Str configured = argInfo.config.translate(nullptr, "@LocalName@");
    if (!configured.empty()) {
        cached = configured;
        dbFile << "localName @LocalName@ override: " << cached << std::endl;
        return cached;
    }
    char buffer[65] = {0};
    if (gethostname(buffer, sizeof buffer - 1) == 0) {
        cached = buffer;
        dbFile << "localName get: " << cached << std::endl;
    } else {
        dbFile << "gethostname returned error!" << std::endl;
        struct utsname names;
        if (uname(&names) == 0)
            cached = names.nodename;
        dbFile << "localName fallback get: " << cached << std::endl;
    }
    return cached;
}
