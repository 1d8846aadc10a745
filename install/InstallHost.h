// InstallHost.h: one machine the engine works on (the server being installed, or the host
// that holds the media).
//
// Created on the heap and handled by pointer; whoever keeps the pointer owns the object.
// The interpreter type (`type`) selects the host's configuration entries.
#pragma once

#include "foundation/Str.h"
#include "install/InstallType.h"

/// How a host is reached. ACCESS_DEFAULT decides at each use from the run's root password.
enum AccessMethod { ACCESS_DEFAULT = 0, ACCESS_TRUSTED_HOST = 1, ACCESS_ROOT_PASSWORD = 2 };

class InstallHost {
public:
    InstallHost() = default;
    /// A null type or password gives the empty text.
    InstallHost(const Str& name, const char* type, const char* password, AccessMethod access);
    virtual ~InstallHost() = default;

    /// The type's architecture-part template (its `add` field) substituted for this host.
    Str archSpecificPart(InstallType type) const;

    Str name;
    Str type;
    int engineThere = 0;
    int pcComponent = 0;
    AccessMethod accessMethod = ACCESS_DEFAULT;
    Str hostPassword;
    int bufferedReadFd = 0;
};

ARRAY_INSTANCE(InstallHost*);

/// The local host's name: the configuration's LocalName when that is not empty, else the
/// system's host name (the uname node name when that cannot be read). Cached once non-empty.
const Str& localName();
