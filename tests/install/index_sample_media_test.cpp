// index_sample_media_test.cpp: the sample media tree in the repository: every file package
// its index names is there with its description and unpacks with the engine, and the
// committed packages are what make-packages builds from their sources.
#include "install/InstallType.h"
#include "install/OperationInfo.h"
#include "tools/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kSample = std::string(SVRINST_SOURCE_DIR) + "/media/sample";
const std::string kTools = std::string(SVRINST_BINARY_DIR) + "/tools";

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when the engine's error log holds nothing for the installer to show: only its
// bookkeeping lines, and every script it ran ended well without error output.
bool isCleanLog(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    const std::string ok = "(exit status 0)";
    while (std::getline(lines, line)) {
        auto startsWith = [&](const std::string& head) { return line.rfind(head, 0) == 0; };
        bool endsOk =
            line.size() >= ok.size() && line.compare(line.size() - ok.size(), ok.size(), ok) == 0;
        bool bookkeeping = line == "messages:" || line == "script stderr: [" || line == "]" ||
                           startsWith("temp script: ") || startsWith("starting script: ") ||
                           (startsWith("script complete: ") && endsOk);
        if (!bookkeeping)
            return false;
    }
    return true;
}

TEST(SampleMediaTest, EveryIndexedPackageUnpacksWithTheEngineAndHasADescription) {
    OperationInfo index(readFile(kSample + "/KRX.IND").c_str(), Str("KRX"));
    ASSERT_EQ(index.filePacks().length(), 7);
    TempTree dir;
    ASSERT_FALSE(dir.path().empty());
    for (int i = 0; i < index.filePacks().length(); ++i) {
        int n = index.filePacks()[i].fileNo();
        SCOPED_TRACE(n);
        std::string package = kSample + "/FILE" + std::to_string(n) + ".PKT";
        ASSERT_TRUE(isFile(package));
        EXPECT_TRUE(isFile(kSample + "/CFG/FILE" + std::to_string(n) + ".CFG"));
        std::string target = dir / std::to_string(n);
        std::string unpack = "mkdir '" + target + "' && cd '" + target + "' && '" + kTools +
                             "/fpdrive' -u '" + package + "' >/dev/null 2>../errors";
        EXPECT_EQ(std::system(unpack.c_str()), 0) << package << " does not unpack";
        std::string log = readFile(dir / "errors");
        EXPECT_TRUE(isCleanLog(log)) << log;
        std::string present = index.filePacks()[i].presentIfInstalled().chars();
        if (!present.empty()) {
            EXPECT_TRUE(isFile(target + "/" + present)) << present << " missing from " << package;
        }
    }
}

TEST(SampleMediaTest, CommittedPackagesAreRebuiltByteForByte) {
    TempTree dir;
    ASSERT_FALSE(dir.path().empty());
    std::string copy = dir / "sample";
    std::string command = "cp -R '" + kSample + "' '" + copy + "' && rm -f '" + copy +
                          "'/FILE*.PKT '" + copy + "'/CFG/* && FPPACK='" + kTools + "/fppack' '" +
                          copy + "/make-packages'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        std::string package = "/FILE" + std::to_string(n) + ".PKT";
        std::string description = "/CFG/FILE" + std::to_string(n) + ".CFG";
        EXPECT_EQ(readFile(copy + package), readFile(kSample + package));
        EXPECT_EQ(readFile(copy + description), readFile(kSample + description));
    }
}

TEST(SampleMediaTest, TypesWithoutALocationAreVariables) {
    // Scouting takes every enabled type that is not a variable for a location; the dialog
    // still sends the plain names (ZEV_NAME=, CreatePaths=).
    OperationInfo index(readFile(kSample + "/KRX.IND").c_str(), Str("KRX"));
    struct Row {
        const char* name;
        int variable;
    };
    for (const Row& row :
         {Row{"ZEV_NAME", 1}, Row{"RN", 1}, Row{"Port", 1}, Row{"CreatePaths", 1}, Row{"BIN", 0},
          Row{"LIB", 0}, Row{"ZEVDB", 0}, Row{"MAN", 0}, Row{"APPD", 0}, Row{"CAT", 0}}) {
        SCOPED_TRACE(row.name);
        ASSERT_GE(InstallType::id(Str(row.name)), 0);
        EXPECT_EQ(row.variable, InstallType(Str(row.name)).variable());
    }
    std::string items;
    for (int i = 0; i < index.guiItems().length(); ++i)
        items += std::string(index.guiItems()[i].dump().chars()) + "\n";
    EXPECT_NE(std::string::npos, items.find("G:ZEV_NAME:server:\n"));
    EXPECT_NE(std::string::npos, items.find("S:CreatePaths:server:1\n"));
}

} // namespace
