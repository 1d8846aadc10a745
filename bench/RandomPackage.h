// bench/RandomPackage.h: a file package of random (incompressible) files made with the build's
// fppack, and the package's own ustar archive (the package without its header line), so that
// the engine and `tar -x` unpack the very same files. Needs SVRINST_BINARY_DIR.
#pragma once

#include "bench/ShellCommand.h"
#include "bench/TreeContents.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

/// The shape of the tree: directories d0, d1, ... each with files f0, f1, ... of fileBytes.
struct RandomTreeShape {
    int directories;
    int filesPerDirectory;
    size_t fileBytes;
};

/// The bytes of the tree's files, file after file in the order d0/f0, d0/f1, ..., d1/f0, ...:
/// the same on every run for the same shape.
class RandomTreeBytes {
public:
    explicit RandomTreeBytes(const RandomTreeShape& shape) : data_(shape.fileBytes) {}
    /// The next file's bytes (fileBytes of them).
    const std::vector<char>& next() {
        for (size_t i = 0; i < data_.size(); i += 8) {
            uint64_t word = random_();
            for (size_t b = 0; b < 8 && i + b < data_.size(); ++b)
                data_[i + b] = static_cast<char>(word >> (8 * b));
        }
        return data_;
    }

private:
    std::mt19937_64 random_{42};
    std::vector<char> data_;
};

/// Writes the tree in tree (which must not exist yet; its parent must), packs it into package
/// and its archive into archive, and removes the tree. The bytes are the same on every call
/// with the same shape. False when a step failed (fppack not built, for one).
inline bool makeRandomPackage(const std::string& tree, const RandomTreeShape& shape,
                              const std::string& package, const std::string& archive) {
    if (mkdir(tree.c_str(), 0755) != 0)
        return false;
    RandomTreeBytes bytes(shape);
    for (int d = 0; d < shape.directories; ++d) {
        std::string dir = tree + "/d" + std::to_string(d);
        mkdir(dir.c_str(), 0755);
        for (int f = 0; f < shape.filesPerDirectory; ++f) {
            const std::vector<char>& data = bytes.next();
            std::ofstream(dir + "/f" + std::to_string(f), std::ios::binary)
                .write(data.data(), static_cast<std::streamsize>(data.size()));
        }
    }
    return sh(q(SVRINST_BINARY_DIR "/tools/fppack") + " -o " + q(package) + " " + q(tree)) &&
           sh("tail -n +2 " + q(package) + " > " + q(archive)) && sh("rm -rf " + q(tree));
}

/// What is wrong with the tree unpacked into dir: "" when it holds exactly shape's files, each
/// a regular file with the bytes makeRandomPackage gave it, and no other file (hidden names
/// left aside); else the first fault found.
inline std::string randomTreeFault(const std::string& dir, const RandomTreeShape& shape) {
    RandomTreeBytes bytes(shape);
    for (int d = 0; d < shape.directories; ++d) {
        for (int f = 0; f < shape.filesPerDirectory; ++f) {
            std::string path = dir + "/d" + std::to_string(d) + "/f" + std::to_string(f);
            const std::vector<char>& expected = bytes.next();
            std::string fault = fileContentFault(path, expected.data(), expected.size());
            if (!fault.empty())
                return fault;
        }
    }
    // Hidden names (the push's marker directory .installed) are not the package's.
    size_t files = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        bool hidden = it->path().filename().string()[0] == '.';
        if (hidden && it->is_directory(error))
            it.disable_recursion_pending();
        else if (!hidden && it->is_regular_file(error))
            ++files;
    }
    size_t expected = static_cast<size_t>(shape.directories) * shape.filesPerDirectory;
    if (error)
        return dir + " cannot be read: " + error.message();
    if (files != expected)
        return dir + " holds " + std::to_string(files) + " files, not " + std::to_string(expected);
    return "";
}
