// Placeholder until scouting lands: nothing is scouted.
#include "install/InstallHost.h"

Str InstallHost::scoutForInstall() { return Str(); }

#include "install/ScoutAnswers.h"

void fileUnansweredScoutTypes(InstallHost&) {}
