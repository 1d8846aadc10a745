// OutsideValues.cpp: the check of install-type locations, outside variables, host names and
// the media, in the form that reaches the shell.
#include "install/OutsideValues.h"

#include "install/Args.h"
#include "install/InstallType.h"
#include "install/ShellWord.h"

Str substitutedForCheck(const InstallHost* host, const Str& value) {
    if (!value.contains('@'))
        return value;
    return argInfo.config.translate(host, value, false);
}

Str refusalOf(const InstallHost* host, const Str& what, const Str& value) {
    Str substituted = substitutedForCheck(host, value);
    if (isShellSafeValue(substituted))
        return Str();
    return refusedValueMessage(what, substituted, value);
}

namespace {

void check(Array<Str>& refusals, const InstallHost* host, const Str& what, const Str& value) {
    Str refusal = refusalOf(host, what, value);
    if (!refusal.empty())
        refusals.put(refusal);
}

} // namespace

Array<Str> refusedOutsideValues(const InstallHost* host) {
    Array<Str> refusals;
    // Only a name given from outside can hold a line end: the index is read line by line.
    const Array<InstallTypeData>& types = InstallType::entries();
    for (int i = 0; i < types.length(); i++) {
        if (holdsLineEnd(types[i].name()))
            refusals.put(refusedLineEndMessage("the name of an install type", types[i].name()));
    }
    Array<Str> locations = unsafeLocations(host);
    for (int i = 0; i < locations.length(); i++)
        refusals.put(locations[i]);
    const Array<ConfigurationItem>& items = argInfo.config.items;
    for (int i = 0; i < items.length(); i++) {
        if (!items[i].fromOutside)
            continue;
        if (holdsLineEnd(items[i].id))
            refusals.put(refusedLineEndMessage("the name of a variable", items[i].id));
        // ZEV_NAME resolves to the server name, checked below, never to its entry.
        else if (items[i].id != "ZEV_NAME")
            check(refusals, host, Str("the variable ") + items[i].id, items[i].value);
    }
    check(refusals, host, "the server host name", argInfo.host);
    for (int i = 0; i < argInfo.hosts.length(); i++)
        check(refusals, host, "a host name", argInfo.hosts[i]);
    check(refusals, host, "the media host name", argInfo.media.host());
    check(refusals, host, "the media path", argInfo.media.path());
    return refusals;
}
