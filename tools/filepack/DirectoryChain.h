// DirectoryChain.h: the open directories along one path below the target, kept from member to
// member, so that members of the same directory cost no lookup of it.
//
// Each directory is opened below the previous one without following a symbolic link, so no
// member is ever written through one: a link anywhere along the way is refused. The chain
// borrows the target's descriptor and the record; it owns the descriptors it opened.
#pragma once

#include "tools/filepack/MemberName.h"

#include <string>
#include <vector>

namespace filepack {

class UnpackRecord;

class DirectoryChain {
public:
    DirectoryChain(int target, UnpackRecord& record);
    ~DirectoryChain();
    DirectoryChain(const DirectoryChain&) = delete;
    DirectoryChain& operator=(const DirectoryChain&) = delete;

    // The descriptor of the directory that holds name's last component (name is not empty).
    // With make, a missing directory is made (mode 0777 less the umask) and a non-directory
    // in the way is replaced, both noted in the record. Throws FatalError, its text beginning
    // with what: "Cannot extract through symlink <shown>" for a link on the way.
    int parentOf(const MemberName& name, bool make, const std::string& what,
                 const std::string& shown);

    // Drops the directories at and below name from the chain (name was removed or replaced).
    void forget(const MemberName& name);

    // Closes every directory of the chain.
    void clear() { closeFrom(0); }

private:
    struct Open {
        std::string name;
        int fd;
    };

    int openStep(int parent, const MemberName& name, std::size_t index, bool make,
                 const std::string& what, const std::string& shown);
    void closeFrom(std::size_t depth);

    int target_;
    UnpackRecord& record_;
    std::vector<Open> open_; // open_[i] is the directory of the first i + 1 components
};

} // namespace filepack
