// InstallCatalogMessage.cpp - catalog messages of the installer's two catalogs.
#include "install/InstallCatalogMessage.h"

#include "install/InstallCatalog.h"

#include <cstdio>
#include <cstdlib>

namespace {

Message catalogMessage(const char* const* catalog, long entries, long number, const Any& argument) {
    // Entry 0 holds the catalog's name, so numbers below 1 are rejected along with numbers past
    // the table and numbers whose text is empty, before the text is read.
    if (number < 1 || number >= entries || !catalog[number][0]) {
        std::fprintf(stderr, "%s: no message %ld\n", catalog[0], number);
        std::abort();
    }
    return Message(
        krx_msg_new(catalog[0], catalog[number], number, argument.type(), argument.value()), 1);
}

} // namespace

Message installMessage(long number, const Any& argument) {
    return catalogMessage(InstallCatalog, kInstallCatalogEntries, number, argument);
}

Message installTextMessage(const Str& text) {
    // The installer's own wording goes through install catalog message 118 as its single text
    // argument.
    return installMessage(118, Any(text));
}

Message installOpsMessage(long number, const Any& argument) {
    return catalogMessage(InstallOpsCatalog, kInstallOpsCatalogEntries, number, argument);
}
