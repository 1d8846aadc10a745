// EngineTest.h: the file-package engine run as the installer runs it: in the target
// directory, with the package as an image path or on standard input.
#pragma once

#include "ProgramRun.h"
#include "RawPackage.h"
#include "TempTree.h"

#include "tools/filepack/PackageWriter.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <vector>

namespace enginetest {

inline const std::string kEngine = std::string(SVRINST_BINARY_DIR) + "/tools/fpdrive";
inline const std::string kFatal = "\nFATAL.\n";
inline const std::string kFailure = "Failure: the last few lines of the error log";

inline bool isFatal(const ProgramResult& r) {
    return r.err.find(kFatal) != std::string::npos && r.err.find(kFailure) != std::string::npos;
}

// The names in a directory.
inline std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

enum class Feed { Image, StdinWhole, StdinPieces };
inline const char* feedName(Feed feed) {
    return feed == Feed::Image ? "image" : feed == Feed::StdinWhole ? "stdin" : "stdin in pieces";
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tree.path().empty());
        ASSERT_EQ(access(kEngine.c_str(), X_OK), 0) << kEngine << " is not built";
        makeDir(target);
        makeDir(outside);
        writeFile(outside + "/victim", "untouched\n");
    }

    // Unpacks package into the target directory, fed the given way.
    ProgramResult unpack(const std::string& package, Feed feed,
                         std::vector<std::string> options = {"-u"}, ProgramRun run = {}) {
        std::vector<std::string> argv{kEngine};
        argv.insert(argv.end(), options.begin(), options.end());
        run.cwd = target;
        if (feed == Feed::Image) {
            writeFile(image, package);
            argv.push_back(image);
        } else {
            run.input = package;
            if (feed == Feed::StdinPieces)
                run.pieces = {1, 7, 509, 1, 4099, 3, 65537, 511};
            argv.push_back("-");
        }
        return runProgram(argv, run);
    }

    // A package of a tree under source, written by the packer.
    std::string pack(const std::vector<std::string>& scripts = {}) {
        filepack::PackageWriter writer;
        for (const std::string& script : scripts)
            writer.addScript(script);
        writer.write(source, tree / "made.pkt");
        return readFile(tree / "made.pkt");
    }

    TempTree tree;
    std::string target = tree / "target";
    std::string outside = tree / "outside";
    std::string source = tree / "source";
    std::string image = tree / "FILE1.PKT";
};

} // namespace enginetest
