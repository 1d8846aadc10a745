// readme_commands_test.cpp: the README's run commands, taken from the README as they stand and
// run through the program's start-up in process, from the checkout as a fresh clone has it
// after `scripts/test` (the build's tree standing in for build/release, which the README's
// scripts/run makes); and scripts/run itself, with stand-ins for cmake and the installer. The
// trial's command gives every location that the sample index lets the dialog set a path below
// /tmp/kestal: one left at its default would install below /usr/local/kestal.
#include "FreshStartUp.h"
#include "install/Args.h"
#include "install/InstallType.h"
#include "server/ServerStartup.h"

#include <gtest/gtest.h>

#include "../WorkingDirectory.h"
#include "../tools/ProgramRun.h"
#include "../tools/TempTree.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
const std::string kReadmeBuild = "build/release/";
const std::string kRunScript = "scripts/run";
const std::string kInstaller = "server/svrinst_gui";

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;)
        all.push_back(word);
    return all;
}

// A README command that runs the installer: scripts/run or the installer itself, and the
// arguments it gives.
struct ReadmeCommand {
    std::string program;
    std::vector<std::string> args;

    std::string text() const {
        std::string all = program;
        for (const std::string& word : args)
            all += " " + word;
        return all;
    }
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The README's indented command lines that run the installer (through scripts/run or from any
// build), in order, continuation lines joined, as words (the README quotes nothing); leading
// environment assignments are dropped.
std::vector<ReadmeCommand> readmeRunCommands() {
    std::ifstream in(kSource + "/README.md");
    std::vector<ReadmeCommand> commands;
    std::string line, command;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "    ") != 0) {
            command.clear();
            continue;
        }
        command += line.substr(4);
        if (!command.empty() && command.back() == '\\') {
            command.back() = ' ';
            continue;
        }
        std::vector<std::string> args;
        for (const std::string& word : words(command)) {
            if (args.empty() && word.find('=') != std::string::npos)
                continue;
            args.push_back(word);
        }
        command.clear();
        if (!args.empty() && (args[0] == kRunScript || endsWith(args[0], kInstaller)))
            commands.push_back({args[0], std::vector<std::string>(args.begin() + 1, args.end())});
    }
    return commands;
}

// The build's own tree for the README's build/release.
std::string inThisBuild(const std::string& word) {
    if (word.compare(0, kReadmeBuild.size(), kReadmeBuild) != 0)
        return word;
    return std::string(SVRINST_BINARY_DIR) + "/" + word.substr(kReadmeBuild.size());
}

// Start-up of the installer that command runs, from the checkout, from the state a fresh
// process starts with; the item arguments it builds for the dialog.
std::vector<std::string> startUp(const ReadmeCommand& command) {
    std::vector<std::string> args = {inThisBuild(kReadmeBuild + kInstaller)};
    for (const std::string& word : command.args)
        args.push_back(inThisBuild(word));
    return freshStartUp(args);
}

// The first of the README's commands that gives no location; no program when there is none.
ReadmeCommand readmePlainCommand() {
    for (const ReadmeCommand& command : readmeRunCommands())
        if (command.text().find("/tmp/kestal") == std::string::npos)
            return command;
    return {};
}

// The README names scripts/run first, with the trial; every command runs the installer of the
// build that scripts/run makes.
TEST(ReadmeCommandsTest, RunCommandsStartOnTheSampleMediaAndTheTrialSetsEveryLocation) {
    std::vector<ReadmeCommand> commands = readmeRunCommands();
    ASSERT_GE(commands.size(), 2u) << "the trial through scripts/run and the run command";
    EXPECT_EQ(kRunScript, commands[0].program);
    EXPECT_NE(std::string::npos, commands[0].text().find("/tmp/kestal")) << "the trial first";
    WorkingDirectory source(kSource);
    ASSERT_TRUE(source.entered());
    int trials = 0;
    for (const ReadmeCommand& command : commands) {
        const std::string text = command.text();
        SCOPED_TRACE(text);
        EXPECT_TRUE(command.program == kRunScript || command.program == kReadmeBuild + kInstaller);
        std::vector<std::string> items = startUp(command);
        EXPECT_TRUE(argInfo.platformIndex.IsValid());
        ASSERT_EQ(12u, items.size());
        if (text.find("/tmp/kestal") == std::string::npos)
            continue;
        ++trials;
        int locations = 0;
        for (const std::string& item : items) {
            if (item.compare(0, 2, "-L") != 0)
                continue;
            ++locations;
            std::string type = item.substr(2, item.find(':') - 2);
            SCOPED_TRACE(item);
            EXPECT_EQ(0u, str(InstallType(Str(type.c_str())).myPath()).find("/tmp/kestal/"));
        }
        EXPECT_EQ(6, locations) << "BIN, LIB, ZEVDB, MAN, APPD and CAT";
    }
    EXPECT_EQ(1, trials);
}

// A cmake that notes each call's arguments in $CMAKE_CALLS, one call a line, and whose build
// puts a stand-in where the build puts the installer: it writes its parent's pid and its
// arguments to $INSTALLER_ARGS, one a line, and ends with status 7.
const char kFakeCmake[] = R"sh(#!/bin/sh
printf '%s\n' "$*" >>"$CMAKE_CALLS"
if [ "$1" = --build ]; then
    mkdir -p "$2/server"
    printf '%s\n' '#!/bin/sh' 'printf "%s\n" "$PPID" "$@" >"$INSTALLER_ARGS"' 'exit 7' \
        >"$2/server/svrinst_gui"
    chmod +x "$2/server/svrinst_gui"
fi
)sh";

// scripts/run as the README gives it, from a copy of the scripts, with the cmake above: it
// builds the installer and the sample media alone in the README's build/release, optimised and
// without sanitizers or tests, and then becomes the installer (the test's own child) with the
// README's arguments as they are written and one that holds a blank, and ends with its status.
TEST(ReadmeCommandsTest, TheRunScriptBuildsTheInstallerAloneAndBecomesItWithItsArguments) {
    std::vector<ReadmeCommand> commands = readmeRunCommands();
    ASSERT_FALSE(commands.empty());
    ASSERT_EQ(kRunScript, commands[0].program);
    TempTree tree;
    ASSERT_NE("", tree.path());
    makeDir(tree / "scripts");
    makeDir(tree / "fake");
    for (const char* script : {"run", "install-deps"})
        writeFile(tree / "scripts/" + script, readFile(kSource + "/scripts/" + script), 0755);
    writeFile(tree / "fake/cmake", kFakeCmake, 0755);
    std::vector<std::string> given = commands[0].args;
    given.push_back("a b");
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "-u",
                                     "BUILD_DIR",
                                     "PATH=" + (tree / "fake") + ":" + std::getenv("PATH"),
                                     "CMAKE_CALLS=" + (tree / "calls"),
                                     "INSTALLER_ARGS=" + (tree / "args"),
                                     tree / kRunScript};
    argv.insert(argv.end(), given.begin(), given.end());
    ProgramRun run;
    run.cwd = tree.path();
    run.killAfterSeconds = 600;
    ProgramResult result = runProgram(argv, run);
    EXPECT_TRUE(result.exitedWith(7)) << result.status << result.out << result.err;

    std::vector<std::string> installer;
    std::istringstream lines(readFile(tree / "args"));
    for (std::string line; std::getline(lines, line);)
        installer.push_back(line);
    ASSERT_FALSE(installer.empty()) << "the installer did not start";
    EXPECT_EQ(std::to_string(getpid()), installer[0]) << "the script did not become the installer";
    EXPECT_EQ(given, std::vector<std::string>(installer.begin() + 1, installer.end()));

    const std::string build = tree / kReadmeBuild.substr(0, kReadmeBuild.size() - 1);
    std::istringstream calls(readFile(tree / "calls"));
    std::string configureLine, buildLine;
    std::getline(calls, configureLine);
    std::getline(calls, buildLine);
    const std::vector<std::string> configure = words(configureLine);
    auto b = std::find(configure.begin(), configure.end(), "-B");
    EXPECT_TRUE(b != configure.end() && b + 1 != configure.end() && b[1] == build) << configureLine;
    for (const char* setting :
         {"-DCMAKE_BUILD_TYPE=Release", "-DSANITIZE=OFF", "-DBUILD_TESTING=OFF"})
        EXPECT_NE(configure.end(), std::find(configure.begin(), configure.end(), setting))
            << setting << " in " << configureLine;
    const std::vector<std::string> built = words(buildLine);
    ASSERT_GE(built.size(), 2u) << buildLine;
    EXPECT_EQ("--build", built[0]);
    EXPECT_EQ(build, built[1]);
    auto targets = std::find(built.begin(), built.end(), "--target");
    EXPECT_EQ((std::vector<std::string>{"svrinst_gui", "sample_install_bundle"}),
              std::vector<std::string>(targets + (targets != built.end()), built.end()))
        << buildLine;
}

// The README's sentence on where a location left out goes: its text from "A location left out"
// to the first "installs there.", lines joined by spaces; "" when there is none.
std::string readmeDefaultsSentence() {
    std::ifstream in(kSource + "/README.md");
    std::string line, text;
    while (std::getline(in, line))
        text += line + " ";
    size_t begin = text.find("A location left out");
    size_t end = text.find("installs there.", begin);
    return begin == std::string::npos || end == std::string::npos ? ""
                                                                  : text.substr(begin, end - begin);
}

// What the README says of the locations left out of its run command matches the sample
// index: a default it does not name lies below the one directory it names, /usr/local/kestal;
// any other is named with its field's label, a menu's by its first choice.
TEST(ReadmeCommandsTest, TheReadmeTellsEachLocationsDefault) {
    const std::string sentence = readmeDefaultsSentence();
    ASSERT_NE("", sentence);
    const std::string below = "/usr/local/kestal";
    EXPECT_NE(std::string::npos, sentence.find("below `" + below + "`")) << sentence;
    const ReadmeCommand plain = readmePlainCommand();
    ASSERT_NE("", plain.program) << "a run command that gives no location";
    WorkingDirectory source(kSource);
    ASSERT_TRUE(source.entered());
    int locations = 0;
    for (const std::string& item : startUp(plain)) {
        if (item.compare(0, 2, "-L") != 0)
            continue;
        ++locations;
        SCOPED_TRACE(item);
        // -L<name>:<label>:<value>[,<more choices>]:[<n>]
        size_t label = item.find(':') + 1, value = item.find(':', label) + 1;
        std::string shown = item.substr(value, item.find_first_of(",:", value) - value);
        if (shown.compare(0, below.size() + 1, below + "/") == 0)
            continue;
        EXPECT_NE(std::string::npos, sentence.find(item.substr(label, value - 1 - label)))
            << sentence;
        EXPECT_NE(std::string::npos, sentence.find("`" + shown + "`")) << sentence;
    }
    EXPECT_EQ(6, locations);
}

// The README's configuration text for the waits: the indented lines from the one that begins
// with "generic CommandIdleTimeout" to its "%%", with line ends; "" when there is none.
std::string readmeTimeoutFile() {
    std::ifstream in(kSource + "/README.md");
    std::string line, text;
    while (std::getline(in, line)) {
        if (text.empty() && line != "    generic CommandIdleTimeout")
            continue;
        if (line.compare(0, 4, "    ") != 0)
            break;
        text += line.substr(4) + "\n";
        if (line == "    %%")
            return text;
    }
    return "";
}

// The README's way to set the waits for the whole run, a -Z file before -c, governs the
// identification of the media host that -c starts; the command line's setting comes after it.
// A silent identification command shows which setting stopped it.
TEST(ReadmeCommandsTest, TheReadmesTimeoutFileBeforeTheMediaGovernsItsIdentification) {
    std::string readme = readmeTimeoutFile();
    ASSERT_NE("", readme) << "the README shows the -Z file that sets CommandIdleTimeout";
    std::istringstream lines(readme);
    std::string key, seconds;
    std::getline(lines, key);
    std::getline(lines, seconds);
    ASSERT_NE(std::string::npos, readme.find("\n" + seconds + "\n%%\n"));
    TempTree tree;
    ASSERT_NE("", tree.path());
    writeFile(tree / "silent.cfg", "generic uname\nsleep 30\n%%\n");
    struct Case {
        const char* why;
        const char* inFile;            // the README's value replaced by this
        std::vector<std::string> more; // after the media argument
        const char* stoppedAfter;
    } cases[] = {
        {"the file alone", "1", {}, "for 1 second and was stopped"},
        {"the command line later",
         "2",
         {"@CommandIdleTimeout@=1"},
         "for 2 seconds and was stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string text = readme;
        text.replace(text.find("\n" + seconds + "\n") + 1, seconds.size(), c.inFile);
        writeFile(tree / "waits.cfg", text);
        std::vector<std::string> args = {"svrinst_gui",
                                         "-Z",
                                         kSource + "/config/linux.cfg",
                                         "-Z",
                                         tree / "silent.cfg",
                                         "-Z",
                                         tree / "waits.cfg",
                                         "-c",
                                         kSource + "/media/sample"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        // A media host held from an earlier start-up would be kept without identification.
        argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
        EXPECT_EXIT(freshStartUp(args), ::testing::ExitedWithCode(2), c.stoppedAfter);
    }
}

} // namespace
