// tests/install/PushFixture.h: a fixture for file-package pushes: a scratch directory under /tmp
// holding a media (packages FILE<n>.PKT, descriptions CFG/FILE<n>.CFG, and an install bundle
// with the engine at bin/linux-x86_64/fpdrive) and the target directories; the built-in
// configuration with config/linux.cfg; the run's host group, installed locations and engine
// copies emptied around each test.
//
// The engine is the project's fpdrive with packages made by fppack (both from the build), or,
// after useFakeEngine(), tests/install/fake-fpdrive, which unpacks plain tar archives and ends
// as its FAKE_ACTION member says: ends the real engine never has.
#ifndef TESTS_INSTALL_PUSHFIXTURE_H
#define TESTS_INSTALL_PUSHFIXTURE_H

#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/FilePackPush.h"
#include "install/HostGroup.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/InstallOperation.h"
#include "install/InstalledLocations.h"
#include "install/OperationInfo.h"
#include "install/ShellWord.h"

#include <gtest/gtest.h>

#include "HostTestFixture.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pushtest {

inline std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

inline std::string source(const char* relative) {
    return std::string(SVRINST_SOURCE_DIR) + "/" + relative;
}

inline bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

inline int sh(const std::string& command) {
    return system(command.c_str());
}

inline std::string q(const std::string& word) {
    return str(shellQuote(Str(word.c_str())));
}

const char* const kArch = "linux-x86_64";
const char* const kTypeName = "PUSHBIN";
// Stands for PushTest::engineKillingScript() in tables of post-unpack scripts.
const char* const kKillTheEngine = "(kill the engine)";

} // namespace pushtest

class PushTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        using namespace pushtest;
        char templ[] = "/tmp/push-test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        root_ = templ;
        chmod(root_.c_str(), 0755);
        media_ = root_ + "/media";
        ASSERT_EQ(0, sh("mkdir -p " + q(media_ + "/CFG") + " " + q(bundleEngineDir())));
        ASSERT_TRUE(exists(realEngine())) << "build fpdrive first";
        ASSERT_TRUE(exists(packer())) << "build fppack first";
        installEngine(realEngine());

        argInfo.config = Configuration(config_data);
        argInfo.config.addFile(Str(source("config/linux.cfg").c_str()));
        argInfo.phase = PHASE_SERVER;
        argInfo.probeFilePrefix = "KRX_";
        installedLocations = Array<InstalledLocation>();
        setMedia(str(localName()));
        setTypeEnv("");
    }

    void TearDown() override {
        CleanUp();
        installedLocations = Array<InstalledLocation>();
        argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
        argInfo.probeFilePrefix = "";
        if (!root_.empty())
            pushtest::sh("rm -rf " + pushtest::q(root_));
        HostTest::TearDown();
    }

    std::string bundleEngineDir() const {
        return media_ + "/install_bundle/bin/" + pushtest::kArch;
    }
    std::string bundleEngine() const { return bundleEngineDir() + "/fpdrive"; }
    static std::string realEngine() { return SVRINST_BINARY_DIR "/tools/fpdrive"; }
    static std::string fakeEngine() { return pushtest::source("tests/install/fake-fpdrive"); }
    static std::string packer() { return SVRINST_BINARY_DIR "/tools/fppack"; }

    // Puts a copy of engine into the bundle, executable (or with the given mode).
    void installEngine(const std::string& engine, const char* mode = "755") {
        using namespace pushtest;
        ASSERT_EQ(0, sh("cp " + q(engine) + " " + q(bundleEngine()) + " && chmod " + mode + " " +
                        q(bundleEngine())));
    }
    void useFakeEngine() {
        fake_ = true;
        installEngine(fakeEngine());
    }

    // A post-unpack script that kills the engine running it, as a crash would. A killed engine
    // leaves its scratch directory (/tmp/fpdrive.XXXXXX, where the script lies): the script
    // removes it itself first and notes its name for killedEngineScratch.
    std::string engineKillingScript() const {
        using namespace pushtest;
        return "echo \"${0%/*}\" > " + q(root_ + "/killed-engine-scratch") +
               "\nrm -f \"$0\" && rmdir \"${0%/*}\"\nkill -9 $PPID\n";
    }
    // The scratch directory of the engine that engineKillingScript killed last.
    std::string killedEngineScratch() const {
        std::string text = pushtest::readAll(root_ + "/killed-engine-scratch");
        return text.substr(0, text.find('\n'));
    }
    // script itself, or engineKillingScript() for kKillTheEngine.
    std::string scriptText(const std::string& script) const {
        return script == pushtest::kKillTheEngine ? engineKillingScript() : script;
    }
    // After a push whose engine engineKillingScript killed: nothing of it is left in /tmp.
    void expectKilledEngineLeftNothing() const {
        std::string scratch = killedEngineScratch();
        EXPECT_EQ(0u, scratch.find("/tmp/fpdrive.")) << scratch;
        EXPECT_FALSE(pushtest::exists(scratch)) << "the killed engine's scratch directory";
    }

    // Points the run's media at media_ on host (no identification: the type is given).
    void setMedia(const std::string& host) {
        ASSERT_EQ(1, argInfo.media.reset(Str(host.c_str()), Str(media_.c_str()), Str(),
                                         pushtest::kArch, PHASE_SERVER));
    }

    // The push type's index line, with env as its env field.
    void setTypeEnv(const std::string& env) {
        std::string line =
            std::string("KRX:id:") + pushtest::kTypeName + ":Push binaries:both:::" + env + ":";
        Str fields[kIndexFields];
        splitIndexLine(Str(line.c_str()), fields, kIndexFields);
        InstallType(Str(pushtest::kTypeName)).init(fields + 2);
    }

    // FILE<n>.PKT of files (name -> contents, directories made as needed). For the real
    // engine: made by fppack, with a post-unpack script of that text when it is not empty. For
    // the fake engine: a tar archive, with a FAKE_ACTION member of that text when not empty.
    void makePackage(int n, const std::map<std::string, std::string>& files,
                     const std::string& scriptOrAction = "") {
        using namespace pushtest;
        std::string dir = root_ + "/src" + std::to_string(n);
        ASSERT_EQ(0, sh("rm -rf " + q(dir) + " && mkdir -p " + q(dir)));
        for (const auto& file : files) {
            std::string path = dir + "/" + file.first;
            ASSERT_EQ(0, sh("mkdir -p " + q(path.substr(0, path.rfind('/')))));
            writeAll(path, file.second);
        }
        if (fake_) {
            if (!scriptOrAction.empty())
                writeAll(dir + "/FAKE_ACTION", scriptOrAction + "\n");
            ASSERT_EQ(0, sh("cd " + q(dir) + " && tar -cf " + q(image(n)) + " ."));
        } else {
            std::string scriptOption;
            if (!scriptOrAction.empty()) {
                std::string script = root_ + "/post-unpack-" + std::to_string(n);
                writeAll(script, scriptOrAction);
                scriptOption = " -s " + q(script);
            }
            ASSERT_EQ(0, sh(q(packer()) + " -o " + q(image(n)) + scriptOption + " " + q(dir)));
        }
        writeAll(media_ + "/CFG/FILE" + std::to_string(n) + ".CFG",
                 "package: FILE" + std::to_string(n) + "\n");
    }

    std::string image(int n) const { return media_ + "/FILE" + std::to_string(n) + ".PKT"; }

    // A fresh target directory.
    std::string makeTarget(const std::string& name) {
        std::string dir = root_ + "/" + name;
        EXPECT_EQ(0, mkdir(dir.c_str(), 0755));
        return dir;
    }

    // FILE<n>.PKT cut short in the middle.
    void truncatePackage(int n) {
        struct stat st;
        ASSERT_EQ(0, stat(image(n).c_str(), &st));
        ASSERT_EQ(0, truncate(image(n).c_str(), st.st_size / 2));
    }

    // The push of FILE<n>.PKT into target (the push type's location is set to target too).
    InstallOperation pushOp(int n, const std::string& target) {
        InstallType(Str(pushtest::kTypeName)).setPath(Str(target.c_str()));
        std::string line = std::string("KRX:fp:") + pushtest::kTypeName + ":" + pushtest::kArch +
                           "::16:" + std::to_string(n);
        Str fields[kIndexFields];
        splitIndexLine(Str(line.c_str()), fields, kIndexFields);
        InstallOperation op;
        op.op = OP_DO_FILE_PACK;
        op.type = InstallType(Str(pushtest::kTypeName));
        op.filePack = FilePack(Str(""), fields);
        op.fsInfo.clientPath = Str(target.c_str());
        return op;
    }

    // A host object of the run's host group (which deletes it at clean-up).
    InstallHost* addHost(const std::string& name) {
        InstallHost* host = new InstallHost(Str(name.c_str()), pushtest::kArch, "", ACCESS_DEFAULT);
        hostGroups.addHost(host);
        return host;
    }

    std::string markerPath(const std::string& target) const {
        return target + "/.installed/KRX_" + pushtest::kTypeName;
    }

    // The installed-locations rows of host.
    int registrations(const std::string& host) const {
        int count = 0;
        for (int i = 0; i < installedLocations.length(); ++i) {
            if (pushtest::str(installedLocations[i].host) == host)
                ++count;
        }
        return count;
    }

    std::string shownText() const {
        std::string all;
        for (const std::string& text : shown)
            all += text;
        return all;
    }
    bool showed(const std::string& text) const {
        return shownText().find(text) != std::string::npos;
    }

    std::string root_;
    std::string media_;
    bool fake_ = false;
};

#endif
