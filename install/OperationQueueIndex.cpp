// install/OperationQueueIndex.cpp: look-ups into a queue of operations, kept as it grows.
#include "install/OperationQueueIndex.h"

namespace {

// Copies exactly length() characters, so the std::string is built from the Str's own length rather
// than from a terminator.
std::string text(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// Joins key parts with a byte that no host name, path or number holds.
std::string key(std::initializer_list<std::string> parts) {
    // Each part is followed by '\0', so part boundaries stay distinct: ("a","bc") gives "a\0bc\0"
    // and ("ab","c") gives "ab\0c\0".
    std::string joined;
    for (const std::string& part : parts) {
        joined += part;
        joined += '\0';
    }
    return joined;
}

std::string diskKey(const FileSystemInfo& fsi) {
    return key({text(fsi.server), text(fsi.serverMountedOn)});
}

// Uses the same fields pushServing() compares (package file number, client path, server, server
// path), so a push is found under the key of any push with those fields.
std::string pushKey(const InstallOperation& op) {
    return key({std::to_string(op.filePack.fileNo()), text(op.fsInfo.clientPath),
                text(op.fsInfo.server), text(op.fsInfo.serverPath)});
}

// What stays the same while an operation is queued (merging adds to its files only).
std::string identity(const InstallOperation& op) {
    // Adds the operation kind, host and install type to the push key, so the check in sync()
    // notices a different operation at the last indexed position.
    return key({std::to_string(op.op), text(op.host), std::to_string(op.type.myId()), pushKey(op)});
}

int64_t saturatedAdd(int64_t a, int64_t b) {
    int64_t sum;
    // On overflow the sum is pinned to the bound in b's direction: INT64_MAX - 1 plus 5 gives
    // INT64_MAX.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

} // namespace

void OperationQueueIndex::clear() {
    covered_ = 0;
    lastKey_.clear();
    disk_.clear();
    removals_.clear();
    pushes_.clear();
}

void OperationQueueIndex::sync(const Array<InstallOperation>& ops) {
    // Only the last indexed operation is compared. With covered_ = 3 and a queue of 2 operations,
    // the index is rebuilt from position 0.
    if (covered_ > ops.length() || (covered_ > 0 && identity(ops[covered_ - 1]) != lastKey_))
        clear();
    for (; covered_ < ops.length(); ++covered_)
        add(ops[covered_], covered_);
    // lastKey_ is only refreshed when something is indexed; an empty queue leaves it as clear()
    // left it.
    if (covered_ > 0)
        lastKey_ = identity(ops[covered_ - 1]);
}

void OperationQueueIndex::add(const InstallOperation& op, int position) {
    switch (op.op) {
    case OP_DO_FILE_PACK: {
        DiskTally& tally = disk_[diskKey(op.fsInfo)];
        tally.kbytes = saturatedAdd(tally.kbytes, op.filePack.kbytesNeeded());
        ++tally.pushes;
        // emplace keeps an existing entry, so a duplicate key keeps the earliest position.
        pushes_.emplace(pushKey(op), position);
        break;
    }
    case OP_RM_FILE:
        // As with pushes, the first removal queued for a host is the one removalFor() reports.
        removals_.emplace(text(op.host), position);
        break;
    default:
        break;
    }
}

OperationQueueIndex::DiskTally OperationQueueIndex::diskTally(const FileSystemInfo& fsi) const {
    auto found = disk_.find(diskKey(fsi));
    // A file system with no queued push gets a zero tally: 0 kbytes, 0 pushes.
    return found == disk_.end() ? DiskTally() : found->second;
}

int OperationQueueIndex::removalFor(const Str& host) const {
    auto found = removals_.find(text(host));
    return found == removals_.end() ? -1 : found->second;
}

int OperationQueueIndex::pushServing(const InstallOperation& push) const {
    auto found = pushes_.find(pushKey(push));
    return found == pushes_.end() ? -1 : found->second;
}
