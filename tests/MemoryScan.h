// MemoryScan.h: copies of a secret in a process's memory, freed blocks included.
//
// The scan reads every readable mapping through /proc/<pid>/mem, so it sees what the program
// can no longer reach: blocks that were freed (under the address sanitizer they wait in its
// quarantine, poisoned but intact) and stale stack. In this process it reads into a buffer
// of its own, mapped for the scan, left out of it and wiped before it is unmapped, so the scan
// itself leaves no copy behind; the test keeps its secret in a SecretPage, left out too.
//
// An allocator writes its own bookkeeping over the first bytes of a block it frees, so a
// secret that began a block shows only from a few bytes in: look for its tail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace memscan {

/// One page of its own for a secret the test makes: never copied by the scan, wiped and
/// unmapped at the end.
class SecretPage {
public:
    SecretPage() {
        void* page =
            mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = page == MAP_FAILED ? nullptr : static_cast<char*>(page);
    }
    ~SecretPage() {
        if (data_) {
            explicit_bzero(data_, kSize);
            munmap(data_, kSize);
        }
    }
    SecretPage(const SecretPage&) = delete;
    SecretPage& operator=(const SecretPage&) = delete;

    char* data() const { return data_; }
    std::uintptr_t begin() const { return reinterpret_cast<std::uintptr_t>(data_); }
    std::uintptr_t end() const { return begin() + kSize; }

    static const std::size_t kSize = 4096;

private:
    char* data_ = nullptr;
};

/// Writes a text of length letters (no vowels, so no word of any text in memory) at out, drawn
/// from seed, and a NUL after it.
inline void makeSecret(char* out, int length, unsigned seed) {
    static const char kLetters[] = "bcdfghjkmnpqrstvwxz";
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = kLetters[(seed >> 16) % (sizeof kLetters - 1)];
    }
    out[length] = '\0';
}

/// The addresses at which the length bytes at needle occur in the readable memory of the
/// process pid ("self": this one), leaving out the ranges in skip. When the process is this
/// one, the needle should lie in a skipped range.
inline std::vector<std::uintptr_t>
addressesOf(const std::string& pid, const char* needle, std::size_t length,
            std::vector<std::pair<std::uintptr_t, std::uintptr_t>> skip) {
    std::vector<std::uintptr_t> found;
    if (length == 0)
        return found;
    const std::size_t kStep = 1 << 20;
    const std::size_t bufferSize = kStep + 4096;
    if (length > bufferSize - kStep)
        return found;
    void* mapped =
        mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return found;
    char* buffer = static_cast<char*>(mapped);
    std::uintptr_t bufferBegin = reinterpret_cast<std::uintptr_t>(buffer);
    skip.emplace_back(bufferBegin, bufferBegin + bufferSize);
    std::sort(skip.begin(), skip.end());

    // Readable mappings; the sanitizer's shadow (terabytes of mostly untouched memory) and the
    // kernel's own pages are left out.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    {
        std::ifstream maps("/proc/" + pid + "/maps");
        std::string line;
        while (std::getline(maps, line)) {
            unsigned long from = 0, to = 0;
            char perms[5] = {0};
            if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3)
                continue;
            if (perms[0] != 'r' || to - from > (1ul << 30) || line.find("[v") != std::string::npos)
                continue;
            regions.emplace_back(from, to);
        }
    }

    int mem = open(("/proc/" + pid + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    for (const auto& region : regions) {
        // The region's parts outside the skipped ranges.
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> parts;
        std::uintptr_t from = region.first;
        for (const auto& s : skip) {
            if (s.second <= from || s.first >= region.second)
                continue;
            if (s.first > from)
                parts.emplace_back(from, s.first);
            from = std::max(from, s.second);
        }
        if (from < region.second)
            parts.emplace_back(from, region.second);

        for (const auto& part : parts) {
            for (std::uintptr_t at = part.first; mem >= 0 && at + length <= part.second;
                 at += kStep) {
                std::size_t want = static_cast<std::size_t>(
                    std::min<std::uintptr_t>(part.second - at, kStep + length - 1));
                ssize_t got = pread(mem, buffer, want, static_cast<off_t>(at));
                if (got < static_cast<ssize_t>(length))
                    continue; // a page that cannot be read: the next step
                for (std::size_t i = 0; i + length <= static_cast<std::size_t>(got) && i < kStep;
                     ++i) {
                    if (buffer[i] == needle[0] && std::memcmp(buffer + i, needle, length) == 0)
                        found.push_back(at + i);
                }
            }
        }
    }
    if (mem >= 0)
        close(mem);
    explicit_bzero(buffer, bufferSize);
    munmap(buffer, bufferSize);
    return found;
}

/// Where the tail of the secret in page (its last tailLength characters) occurs in memory
/// outside that page.
inline std::vector<std::uintptr_t> copiesOfTail(const SecretPage& page, const char* secret,
                                                std::size_t tailLength) {
    std::size_t length = std::strlen(secret);
    std::size_t tail = std::min(tailLength, length);
    return addressesOf("self", secret + length - tail, tail, {{page.begin(), page.end()}});
}

/// Where the tail of secret occurs in the memory of another process.
inline std::vector<std::uintptr_t> copiesOfTailIn(int pid, const char* secret,
                                                  std::size_t tailLength) {
    std::size_t length = std::strlen(secret);
    std::size_t tail = std::min(tailLength, length);
    return addressesOf(std::to_string(pid), secret + length - tail, tail, {});
}

} // namespace memscan
