// PackageFormat.cpp: the package header line and the names of control members.
#include "tools/filepack/PackageFormat.h"

#include <libdeflate.h>

#include <cinttypes>
#include <cstdio>

namespace filepack {

namespace {

// Reads an unsigned decimal or hexadecimal number that fills the whole word; nothing when
// the word is empty, holds another character or overflows max.
std::optional<std::uint64_t> readNumber(std::string_view word, int base, std::uint64_t max) {
    if (word.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        if (value > (max - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// Splits off the next blank-separated word of rest; words are separated by one blank.
std::string_view nextWord(std::string_view& rest) {
    auto blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

} // namespace

std::string PackageHeader::format() const {
    char line[kMaxHeaderLine];
    std::snprintf(line, sizeof line, "%.*s %d %" PRIu64 " %08" PRIx32 "\n",
                  static_cast<int>(kMagic.size()), kMagic.data(), kVersion, archiveBytes, crc32);
    return line;
}

std::optional<PackageHeader> PackageHeader::parse(std::string_view line) {
    std::string_view rest = line;
    if (nextWord(rest) != kMagic || nextWord(rest) != "1")
        return std::nullopt;
    auto bytes = readNumber(nextWord(rest), 10, UINT64_MAX);
    std::string_view crcWord = nextWord(rest);
    auto crc = crcWord.size() == 8 ? readNumber(crcWord, 16, UINT32_MAX) : std::nullopt;
    if (!bytes || !crc || !rest.empty() || line.back() == ' ')
        return std::nullopt;
    return PackageHeader{*bytes, static_cast<std::uint32_t>(*crc)};
}

bool isScriptName(std::string_view name) {
    if (name.empty() || name.front() == '.')
        return false;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

} // namespace filepack
