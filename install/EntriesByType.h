// EntriesByType.h: the file packs or scripts of an install index grouped by install type, so
// that a lookup reads only the entries of the type it asks about instead of the whole list.
//
// The groups point into the index's own list (an Array, whose elements never move). They are
// made on the first lookup and extended when the list has grown since; a copy starts without
// them, since the copied pointers would lead into the other index's list.
#pragma once

#include "foundation/Array.h"

#include <vector>

template <typename Entry> class EntriesByType {
public:
    EntriesByType() = default;
    EntriesByType(const EntriesByType&) {}
    EntriesByType& operator=(const EntriesByType&) {
        groups_.clear();
        grouped_ = 0;
        return *this;
    }

    // The entries of entries (the list these groups belong to) whose type has the id typeId,
    // in list order.
    const std::vector<const Entry*>& of(const Array<Entry>& entries, int typeId) const {
        // Entries are only ever added at the end: group those added since the last lookup.
        for (; grouped_ < entries.length(); ++grouped_) {
            const Entry& entry = entries[grouped_];
            int slot = entry.type().myId() + 1; // slot 0: entries without a type (-1)
            if (slot < 0)
                continue;
            if (groups_.size() <= static_cast<std::size_t>(slot))
                groups_.resize(static_cast<std::size_t>(slot) + 1);
            groups_[static_cast<std::size_t>(slot)].push_back(&entry);
        }
        static const std::vector<const Entry*> none;
        int slot = typeId + 1;
        if (slot < 0 || static_cast<std::size_t>(slot) >= groups_.size())
            return none;
        return groups_[static_cast<std::size_t>(slot)];
    }

private:
    mutable std::vector<std::vector<const Entry*>> groups_;
    mutable int grouped_ = 0;
};
