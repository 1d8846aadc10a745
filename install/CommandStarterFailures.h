// install/CommandStarterFailures.h: filing a failure to set up or reach a host in the run's
// failure list (hostFailures) as an InstallCatalog message.
#ifndef INSTALL_COMMANDSTARTERFAILURES_H
#define INSTALL_COMMANDSTARTERFAILURES_H

#include "foundation/Array.h"
#include "foundation/Str.h"

// Each files InstallCatalog message `number` with the given arguments under host and returns
// the message's bound text.
Str recordHostFailure(const Str& host, long number);
Str recordHostFailure(const Str& host, long number, const Str& argument);
Str recordHostFailure(const Str& host, long number, const Str& first, const Str& second);
Str recordHostFailure(const Str& host, long number, const Array<Str>& arguments);

// Files a text of its own (InstallCatalog 118, "  %0$M") under host and returns the bound text.
Str recordHostText(const Str& host, const Str& text);

#endif
