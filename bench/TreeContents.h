// bench/TreeContents.h: whether a directory holds the files of a tree with their very bytes,
// for the benchmarks' untimed checks of what a run left.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

/// What is wrong with the file at path against expected: "" when it is a regular file holding
/// exactly those bytes; else the fault, naming path.
inline std::string fileContentFault(const std::string& path, const char* expected, size_t bytes) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return path + " is missing";
    if (static_cast<size_t>(st.st_size) != bytes)
        return path + " has " + std::to_string(st.st_size) + " bytes, not " + std::to_string(bytes);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    for (size_t at = 0; at < bytes;) {
        size_t want = std::min(buffer.size(), bytes - at);
        if (!in.read(buffer.data(), static_cast<std::streamsize>(want)))
            return path + " cannot be read";
        if (std::memcmp(buffer.data(), expected + at, want) != 0)
            return path + " differs from what was packed";
        at += want;
    }
    return "";
}

/// What is wrong with dir against the tree tree: "" when every regular file of tree is in dir at
/// the same relative path with the same bytes (dir may hold more); else the first fault.
inline std::string treeContentFault(const std::string& tree, const std::string& dir) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(tree, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string expected((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        std::string path = dir + "/" + it->path().lexically_relative(tree).string();
        std::string fault = fileContentFault(path, expected.data(), expected.size());
        if (!fault.empty())
            return fault;
    }
    return error ? tree + " cannot be read: " + error.message() : "";
}
