// PackageWriter.h: writes a package (PackageFormat.h) of a directory tree and its
// post-unpack scripts.
//
// Members are the tree's contents in byte order of their relative names, without a leading
// "./"; scripts come first, in the order given. What a package keeps of a file is fixed, so
// the same tree always gives the same bytes: owner and group 0 without names, time 0, and
// the mode a+rX,u+w,go-w (0755 for directories and files with any execute bit, else 0644;
// 0777 for symbolic links). Hard links are stored as separate files.
#pragma once

#include <string>
#include <vector>

namespace filepack {

class PackageWriter {
public:
    // Adds the script file at path as a post-unpack script named by its last path component.
    // Throws std::runtime_error when that name is not a valid script name or already given.
    void addScript(const std::string& path);

    // Writes the package of the tree below sourceDir to output (through a temporary file
    // beside it, renamed into place when whole). Throws std::runtime_error naming the file
    // at fault: an unreadable file, a kind other than file, directory or symbolic link, a
    // name too long for ustar.
    void write(const std::string& sourceDir, const std::string& output) const;

private:
    std::vector<std::string> scripts_;
};

} // namespace filepack
