// install/BundlePath.cpp: relative install bundles made absolute, or refused.
#include "install/BundlePath.h"

#include "install/Cdrom.h"
#include "install/Configuration.h"
#include "install/DebugLog.h"
#include "install/HostIdentity.h"
#include "install/MediaArgument.h"

namespace {

const char kBundleKey[] = "InstallBundle";

// A path relative to the working directory; a leading reference is left to its substitution.
bool relativeText(const Str& value) {
    // "bin/b" is relative, while "/opt/b" and "@CDROM@/b" are not. An empty value is skipped.
    return !value.empty() && value.chars()[0] != '/' && value.chars()[0] != '@';
}

// An empty media host counts as unset, so relative bundles are still made absolute.
bool mediaOnAnotherHost(const Cdrom& media) {
    return !media.host().empty() && !isLocal(media.host());
}

} // namespace

Str makeInstallBundlesAbsolute(Configuration& config, const Cdrom& media) {
    for (int i = 0; i < config.items.length(); ++i) {
        ConfigurationItem& item = config.items[i];
        // Only items whose id equals InstallBundle are considered.
        if (item.id != kBundleKey || !relativeText(item.value))
            continue;
        // The media test does not depend on the entry, so the first relative entry returns before
        // any entry has been changed.
        if (mediaOnAnotherHost(media))
            return Str("Error: the install bundle `") + item.value +
                   "' is a relative path and the media is on " + media.host() +
                   "; give the bundle's full path.";
        Str absolute = absolutePath(item.value);
        dbFile << "Install bundle " << item.value << " (" << item.type << ") taken as " << absolute
               << std::endl;
        item.value = absolute;
    }
    return Str();
}

// "/opt/b" gives ""; both "bin/b" and an empty bundle give the refusal.
Str bundlePathRefusal(const Str& bundle) {
    if (!bundle.empty() && bundle.chars()[0] == '/')
        return Str();
    return Str("the install bundle `") + bundle + "' is not a full path";
}
