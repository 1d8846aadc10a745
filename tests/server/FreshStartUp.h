// tests/server/FreshStartUp.h: the program's start-up in this process, from the state a fresh
// process starts with.
#pragma once

#include "ArgVector.h"
#include "install/Args.h"
#include "install/InstallType.h"
#include "install/InstalledLocations.h"
#include "server/ServerStartup.h"

#include <string>
#include <vector>

/// Empties what start-up fills and what earlier start-ups and attempts of this process left
/// behind (the configuration, the platform index, which start-up keeps once read, the
/// install-type table, the installed locations), runs prepareServerInstall with args (the
/// program name first) and returns the item arguments it made for the dialog.
inline std::vector<std::string> freshStartUp(const std::vector<std::string>& args) {
    argInfo.platformIndex = OperationInfo();
    argInfo.config = Configuration();
    InstallType::data = Array<InstallTypeData>();
    installedLocations = Array<InstalledLocation>();
    ArgVector argv(args);
    int count = 0;
    char** items = prepareServerInstall(argv.count(), argv.argv(), &count);
    return std::vector<std::string>(items, items + count);
}
