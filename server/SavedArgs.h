// SavedArgs.h: savedArgInfo, the snapshot of the argument state taken once start-up has
// processed the command line. The goodbye step restores part of argInfo from it after
// every installation attempt; nothing else writes it.
#pragma once

#include "install/Args.h"

extern InstallArgs savedArgInfo;
