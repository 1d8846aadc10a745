// readme_commands_test.cpp: the README's run commands, taken from the README as they stand and
// run through the program's start-up in process, from the checkout as a fresh clone has it
// after `scripts/test` (the build's tree standing in for build/asan). The trial's command gives
// every location that the sample index lets the dialog set a path below /tmp/kestal: one left
// at its default would install below /usr/local/kestal.
#include "FreshStartUp.h"
#include "install/Args.h"
#include "install/InstallType.h"
#include "server/ServerStartup.h"

#include <gtest/gtest.h>

#include "../WorkingDirectory.h"
#include "../tools/TempTree.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
const std::string kReadmeBuild = "build/asan/";

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// The README's indented command lines that run the program, continuation lines joined, as
// words (the README quotes nothing); leading environment assignments are dropped.
std::vector<std::vector<std::string>> readmeRunCommands() {
    std::ifstream in(kSource + "/README.md");
    std::vector<std::vector<std::string>> commands;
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
        std::istringstream words(command);
        std::vector<std::string> args;
        for (std::string word; words >> word;) {
            if (args.empty() && word.find('=') != std::string::npos)
                continue;
            args.push_back(word);
        }
        if (!args.empty() && args[0] == kReadmeBuild + "server/svrinst_gui")
            commands.push_back(args);
        command.clear();
    }
    return commands;
}

// The build's own tree for the README's build/asan.
std::string inThisBuild(const std::string& word) {
    if (word.compare(0, kReadmeBuild.size(), kReadmeBuild) != 0)
        return word;
    return std::string(SVRINST_BINARY_DIR) + "/" + word.substr(kReadmeBuild.size());
}

// Start-up with args from the checkout, from the state a fresh process starts with; the item
// arguments it builds for the dialog.
std::vector<std::string> startUp(const std::vector<std::string>& readmeArgs) {
    std::vector<std::string> args;
    for (const std::string& word : readmeArgs)
        args.push_back(inThisBuild(word));
    return freshStartUp(args);
}

TEST(ReadmeCommandsTest, RunCommandsStartOnTheSampleMediaAndTheTrialSetsEveryLocation) {
    std::vector<std::vector<std::string>> commands = readmeRunCommands();
    ASSERT_GE(commands.size(), 2u) << "the run command and the trial";
    WorkingDirectory source(kSource);
    ASSERT_TRUE(source.entered());
    int trials = 0;
    for (const std::vector<std::string>& command : commands) {
        std::string text;
        for (const std::string& word : command)
            text += word + " ";
        SCOPED_TRACE(text);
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
    std::vector<std::vector<std::string>> commands = readmeRunCommands();
    ASSERT_FALSE(commands.empty());
    WorkingDirectory source(kSource);
    ASSERT_TRUE(source.entered());
    int locations = 0;
    for (const std::string& item : startUp(commands[0])) {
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
