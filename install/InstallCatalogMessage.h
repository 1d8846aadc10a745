// InstallCatalogMessage.h - catalog messages of the installer's two catalogs.
//
// Each call makes a runtime message from the catalog's name, the default
// text of message n, n and the argument (the runtime copies the argument),
// and returns it adopted by a Message.  A number outside the catalog, or one
// the installer never makes (empty text), is a programming error: it is
// reported on standard error and aborts.
#pragma once

#include "foundation/Any.h"
#include "foundation/Message.h"
#include "foundation/Str.h"

/// InstallCatalog message n.
Message installMessage(long number, const Any& argument = Any());
/// InstallCatalog message 118 ("  %0$M"), which carries a text of the installer's own.
Message installTextMessage(const Str& text);
/// InstallOpsCatalog message n.
Message installOpsMessage(long number, const Any& argument = Any());
