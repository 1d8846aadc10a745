// Lookups.cpp - name-registry and host-name lookups.
#include "platform/Lookups.h"

#include "platform/Memory.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

struct krx_object {
    const char* className;
};

namespace {

krx_object serverManagedNode{"ServerManagedNode"};

// Asks gethostname for one byte less than the zeroed buffer, so the name stays NUL-terminated even
// when truncated; an empty or failed result falls back to uname's node name, and if both fail the
// label is empty.
std::string localHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0])
        return name;
    struct utsname system {};
    if (uname(&system) == 0)
        return system.nodename;
    return "";
}

} // namespace

krx_object* dir_lookup_instance(const char* nameKind, const char* className) {
    // Only the exact pair ("distinguished", "ServerManagedNode") matches; a null argument or any
    // other pair gives null.
    if (nameKind && className && std::strcmp(nameKind, "distinguished") == 0 &&
        std::strcmp(className, "ServerManagedNode") == 0)
        return &serverManagedNode;
    return nullptr;
}

char* SysAdmin_PolicyDrivenBase__get_label(krx_object* object) {
    if (!object)
        return nullptr;
    return mg_strdup(localHostName().c_str());
}

struct hostent* swstack_gethostbyname(const char* name) {
    // The entry and buffer are static, so each call overwrites what the previous call returned,
    // and a buffer that has grown stays grown for later calls.
    static struct hostent entry;
    static std::vector<char> buffer(1024);
    if (!name || !*name)
        return nullptr;
    for (;;) {
        struct hostent* result = nullptr;
        int error = 0;
        int status = gethostbyname_r(name, &entry, buffer.data(), buffer.size(), &result, &error);
        // ERANGE means the buffer was too small. It doubles (1024, 2048, ...) and retries until
        // the size reaches 1 MiB (1 << 20); after that, ERANGE is returned as null.
        if (status == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // Even with status 0, result is null when the name has no entry.
        return status == 0 ? result : nullptr;
    }
}
