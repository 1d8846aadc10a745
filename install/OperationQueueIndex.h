// install/OperationQueueIndex.h: the look-ups that filing an operation needs in the queue of a
// HostGroup (the removal already queued for a host, a push it can serve too, what the pushes
// queued on one file system need), kept as the queue grows so that planning costs stay linear
// in the number of operations.
//
// The index holds copies of keys and queue positions only, never pointers into the queue. It
// follows the queue it is synced with: operations appended since the last sync are added, and
// a queue that was replaced meanwhile (emptied, shorter, or with another operation where the
// last indexed one stood) is indexed afresh.
#pragma once

#include "foundation/Array.h"
#include "install/FileSystemInfo.h"
#include "install/InstallOperation.h"

#include <cstdint>
#include <map>
#include <string>

class OperationQueueIndex {
public:
    /// What the pushes queued on one file system need.
    struct DiskTally {
        int64_t kbytes = 0; ///< saturated sum of their packages' kilobytes
        int pushes = 0;
    };

    /// Brings the index up to date with ops.
    void sync(const Array<InstallOperation>& ops);
    /// Forgets everything (the queue was emptied).
    void clear();

    /// The queued pushes whose records name fsi's server and server mount point.
    DiskTally diskTally(const FileSystemInfo& fsi) const;
    /// The position of the first queued removal on host, or -1.
    int removalFor(const Str& host) const;
    /// The position of the first queued push of the same package into the same directory of
    /// the same file system (client path, server and server path of the record), or -1.
    int pushServing(const InstallOperation& push) const;

private:
    void add(const InstallOperation& op, int position);

    int covered_ = 0;     // ops[0 .. covered_) are indexed
    std::string lastKey_; // the identity of ops[covered_ - 1]
    std::map<std::string, DiskTally> disk_;
    std::map<std::string, int> removals_;
    std::map<std::string, int> pushes_;
};
