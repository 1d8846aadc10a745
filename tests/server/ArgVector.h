// tests/server/ArgVector.h: a C argument vector over a list of words, for the entry points
// that take a count and a NULL-terminated vector.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ArgVector {
public:
    explicit ArgVector(std::vector<std::string> words) : words_(std::move(words)) {
        for (std::string& word : words_)
            pointers_.push_back(&word[0]);
        pointers_.push_back(nullptr);
    }
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;

    int count() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};
