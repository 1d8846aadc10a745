// install/MediaArgument.cpp: the media argument made absolute, or refused.
#include "install/MediaArgument.h"

#include "install/DebugLog.h"
#include "install/HostIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Whether a -c of the command line being processed was refused.
bool refusedSinceForget = false;

bool relative(const Str& path) {
    return !path.empty() && path.chars()[0] != '/';
}

} // namespace

Str absolutePath(const Str& path) {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return path;
    Str absolute = Str(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/") + path;
    free(cwd);
    return absolute;
}

Str absoluteMediaArgument(const char* text, Str& refusal) {
    Str whole(text);
    int colon = whole.index(':', 0);
    if (colon < 0)
        return relative(whole) ? absolutePath(whole) : whole;
    if (colon < 2)
        return whole; // a drive letter or a leading colon: the whole text is a local path
    Str host(whole.before(colon));
    Str path(whole.after(colon));
    if (!relative(path))
        return whole;
    if (isLocal(host))
        return host + ":" + absolutePath(path);
    refusal = Str("Error: the media path `") + path + "' on " + host +
              " is relative; give its full path on that host (" + host + ":/...).";
    return Str();
}

bool mediaArgumentRefused(const char* text, Str& media) {
    Str refusal;
    media = absoluteMediaArgument(text, refusal);
    if (!media.empty() || refusal.empty())
        return false;
    dbFile << refusal << std::endl;
    std::fprintf(stderr, "%s\n", refusal.chars());
    refusedSinceForget = true;
    return true;
}

void forgetMediaRefusals() {
    refusedSinceForget = false;
}

bool mediaArgumentWasRefused() {
    return refusedSinceForget;
}
