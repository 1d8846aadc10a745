// MemberName.h: a member's name as the path below the target directory that it names.
//
// Empty and "." components are dropped, so "./a//b/" is "a/b". A name that begins with "/" or
// has a ".." component is refused: such a member could land outside the target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace filepack {

struct MemberName {
    std::vector<std::string> components; // empty: the target directory itself

    // The components joined with "/".
    std::string path() const { return path(components.size()); }
    // The first count components joined with "/".
    std::string path(std::size_t count) const;

    // The name split into components. Throws FatalError ("<what>: Path is absolute",
    // "<what>: Path contains '..'") for a name that would leave the target; what says
    // which member the name belongs to.
    static MemberName parse(std::string_view name, const std::string& what);
};

} // namespace filepack
