// DiskWriter.h: makes the members of a package below the target directory (the directory the
// engine runs in), and takes back what it made when the unpack fails.
//
// Every name is checked (MemberName.h) and every directory opened without following a
// symbolic link (DirectoryChain.h), so nothing is written outside the target or through a
// link; a member replaces whatever is in its way, except a directory that is not empty.
// A regular file costs one openat, its writes and one close: modes are given at creation
// (fchmod only for bits the umask would clear), times and owners are not set. Directories
// that must end with fewer permissions than the unpack needs get their modes at close().
#pragma once

#include "tools/filepack/DirectoryChain.h"
#include "tools/filepack/MemberName.h"
#include "tools/filepack/UnpackRecord.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace filepack {

struct Member {
    enum Kind { File, Directory, Symlink, Hardlink };

    MemberName name;
    std::string shown; // the name as the package spells it, for messages
    Kind kind = File;
    mode_t mode = 0644;  // the permission bits (07777)
    std::string symlink; // a symbolic link's target, as it stands
    MemberName hardlink; // a hard link's target below the target directory
    std::string hardlinkShown;
};

// What removeWhatWasMade() did.
struct UndoReport {
    std::size_t filesRemoved = 0; // files, links
    std::size_t directoriesRemoved = 0;
    // Entries that were there before the unpack and were replaced by it: kept.
    std::vector<std::string> replaced;
    // Entries the unpack made that could not be removed, each with the reason.
    std::vector<std::pair<std::string, std::string>> notRemoved;
};

class DiskWriter {
public:
    DiskWriter();
    ~DiskWriter();
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Makes member (its name not empty); a file is left open for write(). Throws FatalError
    // ("cannot unpack <shown>: <reason>").
    void begin(const Member& member);
    // Writes data at offset of the file begun last. Throws FatalError ("cannot write ...").
    void write(const void* data, std::size_t size, std::int64_t offset);
    // Ends the file begun last, size bytes long. Throws FatalError.
    void finishFile(std::int64_t size);
    // Gives directories their final modes. Throws FatalError.
    void close();

    // After a failure: removes every entry this unpack made, deepest first. What was there
    // before and was replaced stays, and is listed.
    UndoReport removeWhatWasMade();

private:
    bool clearTheWay(int parent, const Member& member, const std::string& what);
    void makeFile(int parent, const Member& member, const std::string& what);
    void makeDirectory(int parent, const Member& member, const std::string& what);
    void makeLink(int parent, const Member& member, const std::string& what);
    void closeFile();

    mode_t umask_;
    int target_;      // the target directory, or -1
    int targetError_; // why it could not be opened
    UnpackRecord record_;
    DirectoryChain chain_;     // towards the members
    DirectoryChain linkChain_; // towards the targets of hard links
    std::vector<std::pair<std::string, mode_t>> directoryModes_;
    int file_ = -1;
    std::string fileShown_;
    std::int64_t filePosition_ = 0;
};

} // namespace filepack
