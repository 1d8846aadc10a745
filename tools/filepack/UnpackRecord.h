// UnpackRecord.h: what one unpack did below the target: the entries it made where nothing
// was before (in the order made), and those it put in place of an entry that was there.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace filepack {

class UnpackRecord {
public:
    // path was made where nothing was; a path made twice is kept once, at its first place.
    void made(const std::string& path) {
        auto inserted = made_.insert(path);
        if (inserted.second)
            madeOrder_.push_back(&*inserted.first);
    }

    // What was at path before the unpack was replaced; nothing is noted when this unpack had
    // made what it replaced.
    void replaced(const std::string& path) {
        if (made_.count(path) == 0 && replaced_.insert(path).second)
            replacedOrder_.push_back(path);
    }

    // path was made in place of what was there when replacedSomething, else where nothing was.
    void noted(const std::string& path, bool replacedSomething) {
        if (replacedSomething)
            replaced(path);
        else
            made(path);
    }

    // Every path made, in the order made (unordered_set nodes do not move).
    const std::vector<const std::string*>& madeInOrder() const { return madeOrder_; }
    const std::vector<std::string>& replacedInOrder() const { return replacedOrder_; }

private:
    std::unordered_set<std::string> made_;
    std::vector<const std::string*> madeOrder_;
    std::unordered_set<std::string> replaced_;
    std::vector<std::string> replacedOrder_;
};

} // namespace filepack
