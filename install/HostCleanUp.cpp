// install/HostCleanUp.cpp: one clean-up command per host.
#include "install/HostCleanUp.h"

#include "install/DebugLog.h"
#include "install/FilePackEngine.h"
#include "install/InstallHost.h"
#include "install/ShellWord.h"

#include <algorithm>
#include <vector>

Str hostCleanUpCommand(const Array<Str>& files, const Array<Str>& madeDirectories,
                       const Str& more) {
    Str command;
    if (!files.empty()) {
        command = "rm -f";
        for (int i = 0; i < files.length(); ++i)
            command += Str(" ") + shellQuote(files[i]);
    }

    // A directory's path is longer than the path of any directory above it.
    std::vector<const Str*> deepestFirst;
    for (int i = 0; i < madeDirectories.length(); ++i)
        deepestFirst.push_back(&madeDirectories[i]);
    // Sorts by descending length so each directory comes before any directory above it, for
    // example "/opt/k/bin" (10 characters) before "/opt/k" (6); stable_sort keeps equal lengths in
    // the order given.
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [](const Str* a, const Str* b) { return a->length() > b->length(); });
    if (!deepestFirst.empty()) {
        // The parts are joined with ";" rather than "&&", so rmdir still runs when rm fails, and
        // `more` runs whatever rmdir reports.
        if (!command.empty())
            command += ";";
        command += "rmdir";
        for (const Str* dir : deepestFirst)
            command += Str(" ") + shellQuote(*dir);
        command += " 2>/dev/null";
    }

    if (!more.empty()) {
        if (!command.empty())
            command += ";";
        command += more;
    }
    return command;
}

void cleanUpHost(const InstallHost& host, const Array<Str>& files) {
    std::vector<Str> engines;
    // engines receives the paths of the engine copies, which are filtered out of the files below.
    Str engineRemovals = takeEngineRemovals(host, engines);
    // An engine copy goes only with its removal command, never by its path.
    Array<Str> others;
    for (int i = 0; i < files.length(); ++i)
        if (std::find(engines.begin(), engines.end(), files[i]) == engines.end())
            others.put(files[i]);
    Str command = hostCleanUpCommand(others, host.scoutCreated, engineRemovals);
    // With nothing to remove, no command runs and the debug log gets no clean-up line.
    if (command.empty())
        return;
    dbFile << "Cleaning up on host: " << host.getName() << std::endl;
    Str output, error;
    // The output and error are collected and then dropped.
    host.runCommand(command, "", output, error, InstallHost::INPUT_STRING);
}
