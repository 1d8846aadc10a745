// widgets/MyMalloc.cpp: allocation wrappers that end the program when memory runs out.
#include "widgets/MyMalloc.h"

#include <cstdlib>
#include <cstring>

void* MyMalloc(int size) {
    // Sizes of 0 or less give null without reaching malloc, whose result for 0 bytes differs
    // between libraries.
    if (size <= 0)
        return nullptr;
    void* block = std::malloc(static_cast<size_t>(size));
    if (!block)
        std::abort();
    return block;
}

void* MyCalloc(int count, int size) {
    if (count <= 0 || size <= 0)
        return nullptr;
    // calloc refuses a product that overflows.
    void* block = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
    if (!block)
        std::abort();
    return block;
}

void* MyRealloc(void* block, int size) {
    // A null block goes through MyMalloc, so a null block with size 0 gives null and frees
    // nothing.
    if (!block)
        return MyMalloc(size);
    // Freeing here keeps size 0 away from realloc, whose behaviour for 0 is
    // implementation-defined.
    if (size <= 0) {
        std::free(block);
        return nullptr;
    }
    void* grown = std::realloc(block, static_cast<size_t>(size));
    if (!grown)
        std::abort();
    return grown;
}

void MyFree(void* block) {
    std::free(block);
}

void (*MyFreeWipedObserver)(const void* block, int size) = nullptr;

void MyFreeWiped(void* block, int size) {
    if (!block)
        return;
    // A size of 0 or less skips the wipe but still frees. The wipe runs first, so the observer
    // sees zeroed bytes.
    if (size > 0)
        explicit_bzero(block, static_cast<size_t>(size));
    if (MyFreeWipedObserver)
        MyFreeWipedObserver(block, size);
    std::free(block);
}
