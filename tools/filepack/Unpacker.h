// Unpacker.h: unpacks the archive of one package into the current directory (DiskWriter.h),
// and keeps the package's post-unpack scripts aside.
//
// The unpacker borrows the input, the log, the progress stream and the scratch directory;
// it owns its libarchive reader and its disk writer for the length of run().
#pragma once

#include "tools/filepack/FatalError.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace filepack {

class DiskWriter;
class ErrorLog;
class PackageInput;
class ScratchDir;

struct KeptScript {
    std::string name; // as the package names it
    std::string path; // its copy in the scratch directory
};

class Unpacker {
public:
    Unpacker(PackageInput& input, ErrorLog& log, std::FILE* progress, ScratchDir& scratch);

    // Unpacks every member, writing each name to the progress stream, then checks the
    // package whole (PackageInput::finish). Throws FatalError on a corrupt or short package,
    // a member that is refused (absolute, "..", through a symbolic link, of another kind)
    // or that cannot be written. What the unpack made before the error is removed again; the
    // log says so, and names what was there before and was replaced (kept).
    void run();

    const std::vector<KeptScript>& scripts() const { return scripts_; }
    int membersUnpacked() const { return members_; }
    std::uint64_t dataBytes() const { return dataBytes_; }

private:
    FatalError corrupt(const std::string& what) const;
    void unpackMembers(struct archive* reader, DiskWriter& disk);
    void keepScript(struct archive* reader, struct archive_entry* entry, const std::string& name,
                    const std::string& shown);

    PackageInput& input_;
    ErrorLog& log_;
    std::FILE* progress_;
    ScratchDir& scratch_;
    std::vector<KeptScript> scripts_;
    int members_ = 0;
    std::uint64_t dataBytes_ = 0;
};

} // namespace filepack
