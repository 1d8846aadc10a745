// Args.h: the run's argument state.
//
// One InstallArgs record, the global argInfo, holds what the command line, the dialog and
// start-up decided: phase, server name, passwords, host list, configuration, ... It lives
// for the whole run (constructed before main, destroyed at exit). Assignment copies every
// member with that member's own assignment; records are never copy-constructed.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/Configuration.h"
#include "install/Phase.h"

class InstallArgs {
public:
    InstallArgs() = default;
    InstallArgs(const InstallArgs&) = delete;
    InstallArgs& operator=(const InstallArgs&) = default;

    Phase phase = PHASE_NONE;
    Str progname;
    Str host;         // the server host name
    Str altHost;      // server-name override of the file-pack lookup; never set here
    Str rootPassword; // secret: never logged
    Str extraText1;
    Str extraText2;
    int extraValue = 0;
    Array<Str> hosts; // the install host list
    Configuration config;
    Str installPassword; // secret: never logged, dumped or shown
    Str probeFilePrefix; // cache of the probe-file prefix
    int noConfirm = 0;
};

extern InstallArgs argInfo;
