// Placeholder until pushing lands: nothing is pushed or run.
#include "install/FilePackPush.h"
#include "install/InstallHost.h"

int InstallHost::pushFilePack(const InstallOperation&) { return 0; }
int InstallHost::runScript(const Script&) { return 0; }
int InstallHost::runScriptOnHost(const Str&, Str, Str, Str) { return 1; }
