// install/ScriptRun.cpp: InstallHost::runScript (a script of the configuration through the
// host's shell) and InstallHost::runScriptOnHost (a script file copied to a private directory on
// the host and run there).
#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/DebugLog.h"
#include "install/FilePackCommands.h"
#include "install/FilePackEngine.h"
#include "install/InstallHost.h"
#include "install/Script.h"
#include "install/ShellWord.h"
#include "install/Status.h"

#include <ostream>
#include <sstream>

// The script's text is the configuration entry named like the script, "@name@" translated for this
// host. An empty translation counts as a missing script and gives 0. After a run, the result rests
// on standard error alone: 1 when the shell wrote nothing there, 0 otherwise.
int InstallHost::runScript(const Script& script) {
    Str text = argInfo.config.translate(this, Str("@") + script.name() + "@");
    if (text.empty()) {
        std::ostringstream line;
        // The script is printed through its operator<<, its kind directly followed by its name.
        line << "can't find script `" << script << "'";
        dbFile << line.str() << std::endl;
        status((line.str() + "\n").c_str());
        return 0;
    }
    status((Str("\nExecuting ") + script.name() + " on " + name + "\n").chars());
    Str output, error;
    {
        OutputOnlyShown shown; // what the script writes is shown, never read
        runCommand(argInfo.config.translate(this, "@Shell@"), text, output, error, INPUT_STRING);
    }
    if (!output.empty())
        status((Str("command output:\n") + output + "\n").chars());
    if (error.empty())
        return 1;
    status((Str("command error output:\n") + error + "\n").chars());
    return 0;
}

int InstallHost::runScriptOnHost(const Str& path, Str input, Str output, Str error) {
    Str directory = path, file = path;
    // With the slash found here, "/opt/x/run.sh" gives directory "/opt/x" and file "run.sh",
    // "/run.sh" gives "/" and "run.sh", and a bare "run.sh" is taken from ".".
    int slash = path.index('/', -1);
    if (slash < 0) {
        directory = ".";
    } else {
        directory = slash == 0 ? Str("/") : Str(path.before(slash));
        file = path.after(slash);
    }
    Str tmpDir = tmpDirOf(this);
    Str answer;
    // The local side packs the file with tar, following links (h), and pipes the archive into the
    // host-side command that scriptDirectoryCommand builds. That command's answer names the
    // private directory that is parsed next.
    runCommand(scriptDirectoryCommand(tmpDir, tarExtractCommand()),
               Str("cd ") + shellQuote(directory) + " && tar chf - " + shellQuote(file), answer,
               error, INPUT_PIPE);
    Str privateDir = parseScriptDirectory(answer, tmpDir);
    if (privateDir.empty()) {
        dbFile << "runScriptOnHost: no private directory on " << name << " for " << path
               << std::endl;
        return 1;
    }
    // The file is started as ./file from inside the private directory, so it is found there and
    // not through the PATH.
    runCommand(Str("cd ") + shellQuote(privateDir) + " && " + shellQuote(Str("./") + file), input,
               output, error, INPUT_STRING);
    Str ignored;
    // The private directory is removed whatever the script did, and 1 is returned either way.
    runCommand(Str("rm -rf ") + shellQuote(privateDir), "", ignored, ignored, INPUT_STRING);
    return 1;
}
