// RegistrationGuard.h: the registration runs the tools of the server's locations with their
// libraries (its script puts the Binaries location first on PATH and the Libraries location
// on the library path): before it runs, every location that the filled script names is
// walked on the server as the scout walks a location, and must exist unchanged by any other
// user than root, or lie where no other user could make it.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

class InstallHost;

// The locations of the install types (variables left out) that the script names, as the
// server sees them, each once.
Array<Str> locationsNamedBy(const InstallHost& server, const Str& script);

// The label of the install type whose location on the server is location (as
// locationsNamedBy gives it), or "" when none is.
Str labelOfLocation(const InstallHost& server, const Str& location);

// The shell that walks each location: one line a location, "SAFE" or the walk's refusal
// (readWalkRefusal) whose subject is the location's number, counted from 1 (its reason as the
// scout gives it, or MISSING: absent, in a directory that every user may write), then
// "CHECKED". A location that is there is walked as the scout walks a location
// it found or made: a component missing on the way refuses it (VANISHED). It starts with
// kOwnEnvironment (OwnEnvironment.h).
Str registrationGuardScript(const Array<Str>& locations);

// What the walk on the server found: whether it answered for every location, and the first
// location refused ("REASON:component (on the way to LOCATION)"), empty when none was, with
// that location, the walk's reason and the component it blames.
struct RegistrationGuardVerdict {
    bool answered = false;
    Str refused;
    Str location;
    Str reason;
    Str component;
};
RegistrationGuardVerdict walkRegistrationLocations(const InstallHost& server,
                                                   const Array<Str>& locations);
