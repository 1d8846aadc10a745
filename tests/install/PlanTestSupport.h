// tests/install/PlanTestSupport.h: a fixture for the planning and execution tests: a small
// install index, install types with locations, a fake host whose scout replies and claim files
// come from tables and which records what it is asked to do, and the run's host group
// emptied (hosts deleted) after every test.
#pragma once

#include "install/Args.h"
#include "install/HostGroup.h"
#include "install/InstallOperation.h"
#include "install/OperationInfo.h"

#include "HostTestFixture.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

// What every fake host was asked to do, in order, as short lines such as "push beta PBIN".
inline std::vector<std::string>& hostEvents() {
    static std::vector<std::string> events;
    return events;
}

inline std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

// A host without a shell: its scout reply and claim files come from tables, and pushes,
// scripts and commands are recorded instead of run.
class FakeHost : public InstallHost {
public:
    FakeHost(const char* name, const char* type)
        : InstallHost(Str(name), type, "", ACCESS_DEFAULT) {}
    ~FakeHost() override { hostEvents().push_back("deleted " + str(getName())); }

    // The reply of the table; the scout "asked" about every type that a status line of it
    // names (the part after its last ':'), as a real scout asks about the types it writes.
    Str scoutForInstall() override {
        scoutSelected = Array<int>();
        std::istringstream lines(reply);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("CREATED:", 0) == 0)
                continue;
            int id = InstallType::id(Str(line.substr(line.rfind(':') + 1).c_str()));
            bool listed = false;
            for (int i = 0; i < scoutSelected.length(); ++i)
                listed = listed || scoutSelected[i] == id;
            if (id >= 0 && !listed)
                scoutSelected.put(id);
        }
        return Str(reply.data(), int(reply.size()));
    }

    int readFile(const Str& directory, const Str& file, Str& text) override {
        auto found = files.find(str(directory) + str(file));
        if (found == files.end())
            return 0;
        text = Str(found->second.c_str());
        return 1;
    }

    int pushFilePack(const InstallOperation& op) override {
        std::string line = "push " + str(getName()) + " " + str(op.type.myName());
        for (int i = 0; i < op.files.length(); ++i)
            line += " +" + str(op.files[i]);
        hostEvents().push_back(line);
        if (queueOnPush) {
            // What the real push does after copying the engine to a remote host.
            InstallOperation removal;
            removal.opRmFile(op.type, Str("/tmp/engine-copy"), getName());
            hostGroups.putOp(removal);
        }
        return pushResult;
    }

    int runScript(const Script& script) override {
        hostEvents().push_back("script " + str(getName()) + " " + str(script.name()));
        return scriptResult;
    }

    void runCommand(const Str& command, const Str&, Str& output, Str& error,
                    InputType) const override {
        hostEvents().push_back("command " + str(getName()) + " " + str(command));
        output = Str();
        error = Str();
    }

    std::string reply;
    std::map<std::string, std::string> files; // full path -> contents
    int pushResult = 1;
    int scriptResult = 1;
    bool queueOnPush = false;
};

// The index: PBIN machine independent (100 KB) with a script, PLIB architecture specific for
// linux (the server's own variant 7) and sparc hosts (200 KB), PDB machine specific (50 KB),
// PCLI for clients, PALL for every host; PNONE has no package.
inline const char* planIndexText() {
    return "KRX:description:Plan test\n"
           "KRX:id:PBIN:Binaries:server::::\n"
           "KRX:id:PLIB:Libraries:server::::\n"
           "KRX:id:PDB:Database:server::::\n"
           "KRX:id:PCLI:Client files:client::::\n"
           "KRX:id:PALL:Shared files:both::::\n"
           "KRX:id:PNONE:Nothing:server::::\n"
           "KRX:fp:PBIN:generic::100:1\n"
           "KRX:fp:PLIB:linux::200:2\n"
           "KRX:fp:PLIB:linux%server::200:7\n"
           "KRX:fp:PLIB:sparc::200:6\n"
           "KRX:fp:PDB:unique::50:3\n"
           "KRX:fp:PCLI:generic::10:4\n"
           "KRX:fp:PALL:generic::10:5\n"
           "KRX:script:PBIN:initBin:generic\n";
}

class PlanTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        argInfo.config.addData("generic IgnoreFree\nNO\n%%\n");
        argInfo.phase = PHASE_SERVER;
        argInfo.host = "alpha";
        argInfo.altHost = "";
        argInfo.noConfirm = 0;
        argInfo.platformIndex = OperationInfo(planIndexText(), Str("KRX"));
        argInfo.probeFilePrefix = "KRX_";
        const char* paths[][2] = {{"PBIN", "/opt/bin"}, {"PLIB", "/opt/lib"},
                                  {"PDB", "/opt/db"},   {"PCLI", "/opt/cli"},
                                  {"PALL", "/opt/all"}, {"PNONE", "/opt/none"}};
        for (auto& p : paths)
            InstallType(Str(p[0])).setPath(Str(p[1]));
        resetMultiplexSetting();
        emptyGroups();
        hostEvents().clear();
    }
    void TearDown() override {
        emptyGroups();
        hostEvents().clear();
        argInfo.platformIndex = OperationInfo();
        argInfo.probeFilePrefix = "";
        argInfo.host = "";
        resetMultiplexSetting();
        HostTest::TearDown();
    }

    // What the global clean-up does after a run.
    void emptyGroups() {
        hostGroups.cleanUp();
        hostGroups.entries = Array<HostGroupEntry>();
        hostGroups.ops = Array<InstallOperation>();
    }

    FakeHost* addHost(const char* name, const char* type = "linux") {
        FakeHost* host = new FakeHost(name, type);
        hostGroups.addHost(host);
        return host;
    }

    static InstallType type(const char* name) { return InstallType(InstallType::id(Str(name))); }

    // A local disk record for the directory with the free kilobytes.
    static std::string dfLine(const std::string& dir, long long kbytes,
                              const std::string& mount = "/opt") {
        return "DF_DATA#" + dir + "#/dev/sda1#" + std::to_string(kbytes) + ":1k#" + mount;
    }

    std::string plan() {
        std::ostringstream out;
        hostGroups.tellToDo(out);
        return out.str();
    }

    // The queue as short lines: kind, host, type, and the files of a removal or shared push.
    std::vector<std::string> queue() {
        std::vector<std::string> lines;
        for (int i = 0; i < hostGroups.ops.length(); ++i) {
            const InstallOperation& op = hostGroups.ops[i];
            static const char* kinds[] = {"none", "getfrom", "push", "script", "rm", "installed"};
            std::string line =
                std::string(kinds[op.op]) + " " + str(op.host) + " " + str(op.type.myName());
            for (int f = 0; f < op.files.length(); ++f)
                line += " " + str(op.files[f]);
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<int> indices(int entry) {
        std::vector<int> result;
        const Array<int>& list = hostGroups.entries[entry].opIndices;
        for (int i = 0; i < list.length(); ++i)
            result.push_back(list[i]);
        return result;
    }
};
