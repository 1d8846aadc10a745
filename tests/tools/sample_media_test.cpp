// sample_media_test.cpp: the build's copy of the sample media, the one installations and the
// README's run command use: every committed media file, as committed (the engine in its install
// bundle is tried in fpdrive_test).
#include "TempTree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kSourceMedia = std::string(SVRINST_SOURCE_DIR) + "/media/sample";
const std::string kBuildMedia = std::string(SVRINST_BINARY_DIR) + "/media/sample";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The files of dir (relative to media) whose names end in one of the suffixes.
std::vector<std::string> mediaFiles(const std::string& media, const std::string& dir,
                                    const std::vector<std::string>& suffixes) {
    std::vector<std::string> files;
    DIR* d = opendir((media + dir).c_str());
    if (!d)
        return files;
    while (dirent* e = readdir(d)) {
        for (const std::string& suffix : suffixes) {
            if (endsWith(e->d_name, suffix))
                files.push_back(dir + e->d_name);
        }
    }
    closedir(d);
    return files;
}

TEST(BuildMediaTest, HoldsEveryMediaFileAsCommitted) {
    std::vector<std::string> files = mediaFiles(kSourceMedia, "/", {".IND", ".cfg", ".PKT"});
    std::vector<std::string> descriptions = mediaFiles(kSourceMedia, "/CFG/", {".CFG"});
    files.insert(files.end(), descriptions.begin(), descriptions.end());
    ASSERT_GE(files.size(), 16u) << "index, configuration, 7 packages, 7 descriptions";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        struct stat st;
        ASSERT_EQ(0, stat((kBuildMedia + file).c_str(), &st));
        EXPECT_EQ(readFile(kSourceMedia + file), readFile(kBuildMedia + file));
    }
}

} // namespace
