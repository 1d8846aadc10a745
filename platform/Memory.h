// Memory.h - the runtime's allocator and its frame-scoped memory lists.
//
// Everything the runtime hands out (texts, sequences, message records, copied
// values) comes from mg_malloc and goes back with mg_free.  A MemoryList owns
// the blocks allocated on it; they are released together when the list is
// cleared, which for an exception frame's list happens when the frame closes.
#pragma once

#include <cstddef>

/// Allocates size bytes (at least one); never returns null: running out of
/// memory ends the process with a message on standard error.
void* mg_malloc(std::size_t size);
/// Like mg_malloc, but the block is zero-filled.
void* mg_calloc(std::size_t size);
/// Resizes a block from mg_malloc (null allocates); never returns null.
void* mg_realloc(void* block, std::size_t size);
/// A copy of the NUL-terminated text; null gives null.
char* mg_strdup(const char* text);
/// Frees a block from this allocator, including texts the runtime returns.
/// Null is ignored.
void mg_free(void* block);

/// Blocks that live exactly as long as the list.  Not copyable: the list is
/// the single owner of its blocks.
class MemoryList {
public:
    MemoryList() = default;
    MemoryList(const MemoryList&) = delete;
    MemoryList& operator=(const MemoryList&) = delete;
    /// Frees every block still on the list.
    ~MemoryList();

    void* allocate(std::size_t size);
    /// Null allocates; a block of another list (or none) is a fault and aborts.
    void* reallocate(void* block, std::size_t size);
    /// Frees every block; the list can be used again.
    void clear();
    std::size_t blockCount() const;

private:
    struct Block;
    Block* head_ = nullptr; // newest first; blocks are doubly linked
    std::size_t count_ = 0;
};

/// The memory list of the innermost open exception frame of the running
/// thread; with no frame open, a list that lives for the whole run.
MemoryList* eh_ml_current();
/// Zero-filled block on the list; never returns null.
void* ml_malloc(MemoryList* list, std::size_t size);
/// Resizes a block of the list, keeping it on the list (null allocates).
void* ml_realloc(MemoryList* list, void* block, std::size_t size);
/// A copy of the text on the list; null gives null.
char* ml_strdup(MemoryList* list, const char* text);
