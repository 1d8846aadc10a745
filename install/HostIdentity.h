// install/HostIdentity.h: making the host object for a host name, identifying its platform
// from the configured `uname` command and the `identity` table, and telling whether a host
// name means this machine.
#ifndef INSTALL_HOSTIDENTITY_H
#define INSTALL_HOSTIDENTITY_H

#include "foundation/Str.h"
#include "install/InstallHost.h"

// A new host object (the caller owns it), or null. With a non-empty type the object is made at
// once; otherwise the host runs the `uname` entry and the first `identity` line whose
// expression matches a non-empty part of the output gives the type. A failed probe gives null
// with a debug-log line only; an output that no line matches records message 95 and gives null.
InstallHost* getInstallHostObject(const char* host, const char* password, AccessMethod access,
                                  const char* type);

// This machine's name: the `LocalName` entry when it is set, else the system's host name (or
// uname's node name). Computed once; an empty result is computed again at the next call.
const Str& localName();

// 1 when host is exactly the local name or one of its aliases (case counts), else 0.
int isLocal(const Str& host);

#endif
