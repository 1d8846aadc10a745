// tests/install/ScoutTestSupport.h: a fixture for the scouting tests: an install-type table of
// the test's own, the run's product "KX" (probe prefix "KX_"), the server "server1", the
// built-in configuration, and location trees that call for each answer of the scout.
#ifndef TESTS_INSTALL_SCOUTTESTSUPPORT_H
#define TESTS_INSTALL_SCOUTTESTSUPPORT_H

#include "install/ConfigData.h"
#include "install/FileSystemInfo.h"
#include "install/InstallHost.h"
#include "install/InstallType.h"
#include "install/OperationInfo.h"

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "HostTestFixture.h"

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class ScoutTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        InstallType::data = Array<InstallTypeData>();
        savedPhase = argInfo.phase;
        savedHost = argInfo.host;
        argInfo.phase = PHASE_SERVER;
        argInfo.host = "server1";
        argInfo.probeFilePrefix = "";
        argInfo.config = Configuration(config_data);
        ASSERT_FALSE(tree.path().empty());
    }
    void TearDown() override {
        argInfo.platformIndex = OperationInfo();
        InstallType::data = Array<InstallTypeData>();
        argInfo.phase = savedPhase;
        argInfo.host = savedHost;
        argInfo.probeFilePrefix = "";
        HostTest::TearDown();
    }

    // A type as an index "id" line declares it (role "server", "client", "both" or ""), with
    // its location set unless path is empty.
    static InstallType makeType(const char* name, const char* role, const char* path,
                                const char* add = "") {
        const char* bare = name[0] == '@' ? name + 1 : name;
        Str typeName(bare, static_cast<int>(std::strlen(bare)) - (name[0] == '@' ? 1 : 0));
        InstallType type(typeName);
        Str fields[7] = {name, Str(typeName) + " label", role, add, "", "", ""};
        type.init(fields);
        if (*path)
            type.setPath(path);
        return type;
    }

    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void makeDirs(const std::string& dirs) {
        ASSERT_EQ(0, runShell("mkdir -p " + dirs).status);
    }

    // Types whose locations under the tree call for every answer of a scout by host `self`,
    // with the reply lines expected in table order ("DF" for a disk record line whose
    // directory is the claimed location, checked by checkReply). CreatePaths is "0", which
    // leaves the architecture part of an existing directory to be made.
    std::vector<std::string> everyAnswer(const std::string& self) {
        argInfo.config.define("generic", "CreatePaths", "0");
        const std::string& t = tree.path();
        makeDirs(t + "/ins " + t + "/psh/a/.installed " + t + "/own " + t + "/oth " + t + "/arc " +
                 t + "/frc");
        writeFile(t + "/ins/flag", "x");
        writeFile(t + "/psh/a/flag", "x");
        writeFile(t + "/psh/a/.installed/KX_PSH", "PUSHED:hostz:PSH\n");
        writeFile(t + "/own/KX_OWN", "GETFROM:" + self + "\n");
        writeFile(t + "/oth/KX_OTH", "GETFROM:hostb\n");
        makeDirs(t + "/ro");
        writeFile(t + "/ro/arch", "a file where the architecture directory belongs");
        writeFile(t + "/frc/flag", "x");

        makeType("NEW", "both", (t + "/new").c_str());
        makeType("INS", "both", (t + "/ins").c_str());
        makeType("PSH", "both", (t + "/psh").c_str(), "a");
        makeType("OWN", "both", (t + "/own").c_str());
        makeType("OTH", "both", (t + "/oth").c_str());
        makeType("RO", "both", (t + "/ro").c_str(), "arch");
        makeType("ARC", "both", (t + "/arc").c_str(), "sub/dir");
        makeType("FRC", "both", (t + "/frc!").c_str());
        // The file whose presence means installed (after the types, which keep table order).
        argInfo.platformIndex = OperationInfo("KX:fp:INS:linux-x86_64:flag:1:1\n"
                                              "KX:fp:PSH:linux-x86_64:flag:1:2\n"
                                              "KX:fp:FRC:linux-x86_64:flag:1:3\n",
                                              Str("KX"));
        claimed = {t + "/own", t + "/arc/sub/dir", t + "/frc"};
        return {"CREATE_FAILURE:NEW",
                "INSTALLED:INS",
                "PUSHED:hostz:PSH",
                "GETFROM:" + self + ":OWN",
                "DF",
                "GETFROM:hostb:OTH",
                "READONLY:RO",
                "CREATED:ARC:" + t + "/arc/sub/dir", // the architecture part, deepest first
                "CREATED:ARC:" + t + "/arc/sub",
                "GETFROM:" + self + ":ARC",
                "DF",
                "GETFROM:" + self + ":FRC",
                "DF"};
    }

    // The reply against the expected lines; each disk record parses (for host) into a local
    // record of the next claimed directory, and each claim file names self.
    void checkReply(const InstallHost& host, const std::string& reply,
                    const std::vector<std::string>& want, const std::string& self) {
        std::vector<std::string> got = linesOf(reply);
        ASSERT_EQ(want.size(), got.size()) << reply;
        size_t next = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i]);
            if (want[i] != "DF") {
                EXPECT_EQ(want[i], got[i]);
                continue;
            }
            FileSystemInfo fs;
            ASSERT_EQ(1, host.processDfSequence(Str(got[i].c_str()), fs)) << got[i];
            ASSERT_LT(next, claimed.size());
            EXPECT_EQ(claimed[next], str(fs.clientPath));
            EXPECT_EQ(str(host.getName()), str(fs.server));
            EXPECT_GE(fs.kbytesFree, 0);
            std::string type = got[i - 1].substr(got[i - 1].rfind(':') + 1);
            EXPECT_EQ("GETFROM:" + self + "\n", readFile(claimed[next] + "/KX_" + type));
            ++next;
        }
    }

    TempTree tree;
    std::vector<std::string> claimed;
    Phase savedPhase = PHASE_NONE;
    Str savedHost;
};

#endif
