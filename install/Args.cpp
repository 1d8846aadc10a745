// Args.cpp: the run's argument state.
#include "install/Args.h"

InstallArgs argInfo;

// The copy constructor and assignment are deleted, so the members are copied one by one.
void InstallArgs::snapshot(const InstallArgs& live) {
    if (&live == this)
        return;
    phase = live.phase;
    progname = live.progname;
    host = live.host;
    altHost = live.altHost;
    rootPassword = live.rootPassword;
    extraText1 = live.extraText1;
    extraText2 = live.extraText2;
    extraValue = live.extraValue;
    hosts = live.hosts;
    platformIndex = live.platformIndex;
    productIndex = live.productIndex;
    patchIndex = live.patchIndex;
    // Cdrom's assignment reaches live's host again. It hands on the interpreter type of this
    // record's own host object, not live's.
    media = live.media;
    config = live.config;
    installPassword = live.installPassword;
    probeFilePrefix = live.probeFilePrefix;
    noConfirm = live.noConfirm;
}
