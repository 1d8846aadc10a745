// FatalError.h: an error that ends an unpack; its text is the log's last message.
#pragma once

#include <stdexcept>
#include <string>

namespace filepack {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& reason) : std::runtime_error(reason) {}
};

} // namespace filepack
