// Memory.cpp - the runtime's allocator and frame-scoped memory lists.
#include "platform/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void outOfMemory(std::size_t size) {
    // Prints the requested size and aborts instead of returning null, which is why none of the
    // allocators' callers check for null.
    std::fprintf(stderr, "krx: out of memory (%zu bytes)\n", size);
    std::abort();
}

} // namespace

void* mg_malloc(std::size_t size) {
    // A zero-size request becomes one byte, so a null from malloc can only mean failure and
    // callers always get a real block.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        outOfMemory(size);
    return block;
}

void* mg_calloc(std::size_t size) {
    void* block = std::calloc(1, size ? size : 1);
    if (!block)
        outOfMemory(size);
    return block;
}

void* mg_realloc(void* block, std::size_t size) {
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown)
        outOfMemory(size);
    return grown;
}

char* mg_strdup(const char* text) {
    if (!text)
        return nullptr;
    std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(mg_malloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

void mg_free(void* block) {
    std::free(block);
}

// The header keeps the user's part aligned like any malloc block.
struct alignas(std::max_align_t) MemoryList::Block {
    struct Link {
        Block* prev;
        Block* next;
        MemoryList* owner;
    } link;
    // The payload starts just past the aligned header. of() steps back one header, so it is only
    // meaningful for pointers that allocate or reallocate returned.
    void* payload() { return this + 1; }
    static Block* of(void* payload) { return static_cast<Block*>(payload) - 1; }
};

MemoryList::~MemoryList() {
    clear();
}

void* MemoryList::allocate(std::size_t size) {
    // Guards sizeof(Block) + size against wrapping around to a small allocation.
    if (size > SIZE_MAX - sizeof(Block))
        outOfMemory(size);
    // calloc gives the zero-filled payload that ml_malloc promises. The new block is pushed at the
    // head, so the list runs newest first.
    Block* block = static_cast<Block*>(mg_calloc(sizeof(Block) + size));
    block->link.prev = nullptr;
    block->link.next = head_;
    block->link.owner = this;
    if (head_)
        head_->link.prev = block;
    head_ = block;
    ++count_;
    return block->payload();
}

void* MemoryList::reallocate(void* payload, std::size_t size) {
    if (!payload)
        return allocate(size);
    if (size > SIZE_MAX - sizeof(Block))
        outOfMemory(size);
    Block* block = Block::of(payload);
    // The owner stored in the header catches a block from another list before realloc could
    // corrupt that list's links.
    if (block->link.owner != this) {
        std::fprintf(stderr, "krx: ml_realloc of a block that is not on this memory list\n");
        std::abort();
    }
    // realloc may move the block. Its copied prev and next links still name the neighbours, so
    // those neighbours (or head_ for the first block) are repointed at the new address; count_ is
    // unchanged.
    Block* moved = static_cast<Block*>(mg_realloc(block, sizeof(Block) + size));
    if (moved->link.prev)
        moved->link.prev->link.next = moved;
    else
        head_ = moved;
    if (moved->link.next)
        moved->link.next->link.prev = moved;
    return moved->payload();
}

void MemoryList::clear() {
    // Walks from the newest block, freeing each one; every payload pointer handed out before
    // becomes invalid.
    while (head_) {
        Block* next = head_->link.next;
        mg_free(head_);
        head_ = next;
    }
    count_ = 0;
}

std::size_t MemoryList::blockCount() const {
    return count_;
}

void* ml_malloc(MemoryList* list, std::size_t size) {
    return list->allocate(size);
}

void* ml_realloc(MemoryList* list, void* block, std::size_t size) {
    return list->reallocate(block, size);
}

char* ml_strdup(MemoryList* list, const char* text) {
    if (!text)
        return nullptr;
    std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(list->allocate(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}
