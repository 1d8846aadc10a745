// install/HostFileSystem.cpp: which host holds the file system behind a directory, and where
// the directory lies there (InstallHost::findFS).
#include "install/InstallHost.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/FileSystemInfo.h"
#include "install/ShellWord.h"

int InstallHost::findFS(const Str& path, Str& server, Str& serverPath) const {
    dbFile << "Generic: resolving server/dir on " << name << ", path is " << path << std::endl;
    server = "";
    serverPath = "";

    // The path goes in once, quoted; every mkdirCommand variant creates the directory that
    // MDIR names.
    Str script = Str("FSDIR=") + shellQuote(path) + "; if [ ! -d \"$FSDIR\" ]; then " +
                 argInfo.config.translate(this, "umask 022;MDIR=\"$FSDIR\";@mkdirCommand@") +
                 "; fi; if [ ! -d \"$FSDIR\" ]; then echo \"$FSDIR: not a directory\"; else cd "
                 "\"$FSDIR\" && " +
                 dfScriptSequence() + ";fi\n";
    Str output, error;
    runCommand("sh", script, output, error, INPUT_STRING);

    if (output.contains(": not a directory")) {
        dbFile << "findFS (not a dir): " << output << error << std::endl;
        return 0;
    }
    int tag = output.index("DF_DATA#");
    if (tag < 0) {
        dbFile << "findFS (df seq failure): " << output << error << std::endl;
        return 0;
    }
    FileSystemInfo fs;
    if (!processDfSequence(Str(output.chars() + tag, output.length() - tag), fs))
        return 0;
    server = fs.server;
    serverPath = fs.serverPath;
    return 1;
}
