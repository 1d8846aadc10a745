// Lookups.h - the runtime's name-registry and host-name lookups.
#pragma once

#include <netdb.h>

/// A registry object (opaque to callers; owned by the runtime).
struct krx_object;

/// The registry instance of a class under a name kind.  This runtime knows
/// one instance: ("distinguished", "ServerManagedNode"), the node this
/// program runs on.  Anything else gives null.
krx_object* dir_lookup_instance(const char* nameKind, const char* className);
/// The label of a registry object (for the server node: the local host
/// name), freed with mg_free; null for a null object.
char* SysAdmin_PolicyDrivenBase__get_label(krx_object* object);

/// The host entry of a name, with a null-terminated alias list, or null when
/// the name has no entry (or is null or empty).  The entry belongs to the
/// runtime and is valid until the next call.
struct hostent* swstack_gethostbyname(const char* name);
