// MemberName.cpp: member names split into the components below the target.
#include "tools/filepack/MemberName.h"

#include "tools/filepack/FatalError.h"

namespace filepack {

std::string MemberName::path(std::size_t count) const {
    std::string joined;
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        if (i > 0)
            joined += '/';
        joined += components[i];
    }
    return joined;
}

MemberName MemberName::parse(std::string_view name, const std::string& what) {
    if (!name.empty() && name.front() == '/')
        throw FatalError(what + ": Path is absolute");
    MemberName result;
    while (!name.empty()) {
        std::size_t slash = name.find('/');
        std::string_view component = name.substr(0, slash);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            throw FatalError(what + ": Path contains '..'");
        result.components.emplace_back(component);
    }
    return result;
}

} // namespace filepack
