// ServerBuildAnswers.h: lookups the shared installation engine makes that only the client,
// product and patch installers can answer.
//
// The server build defines them (server/ServerBuildAnswers.cpp) with fixed answers: nothing
// found, no object, an empty path. Pointers returned are owned by the caller where the
// function says so; otherwise they are null.
#pragma once

#include "foundation/Str.h"

class InstallHost;

/// Client bootstrap hook of the file-package push; does nothing here.
void handleBootstrap(const Str& client, const Str& clientOid, const Str& interpType);

/// The object of a client; always null (no client object).
char* getClientBaseOid(const char* client);

/// Decodes a password passed encoded. Here a plain copy: passwords are used as typed.
/// Returns a fresh malloc'd copy (also of an empty text) that the caller releases with free();
/// null only for a null argument.
char* kbs_decrypt(const char* text);

/// Sets password to `text` through kbs_decrypt (the empty text for an empty one). What password
/// held before and every copy made on the way are wiped.
void setDecodedPassword(Str& password, const Str& text);

/// Information object of an installed product or patch; always null (none installed).
char* findProductInfo(const Str& name, int flags);
char* findPatchInfo(const Str& name, int flags);

/// Where the platform recorded an install type of a host; always empty.
Str PathFromPlatform(const Str& host, const Str& typeName);
Str FullPathFromPlatform(const Str& host, const Str& typeName);
Str ArchSpecificPartFromPlatform(const Str& host, const Str& typeName);

/// Host object of a managed node; always null.
InstallHost* getMNInstallHostObject(const Str& host, char* buffer, int length, int flags,
                                    const char* type);

/// The recorded install directory; always null.
char* GetInstallDir();

/// Object of a PC managed node; always empty.
Str pcOidFromName(const Str& host);

extern "C" const char* t_KRX_PcManagedNode_Pc_Managed_Node_get_host_type();
