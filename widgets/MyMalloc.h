// widgets/MyMalloc.h: allocation wrappers of the widgets. A failed allocation ends the program
// at once (abort), so a caller never sees one; a size of 0 or less is no allocation.
#ifndef WIDGETS_MYMALLOC_H
#define WIDGETS_MYMALLOC_H

/// A new block of size bytes; null for a size of 0 or less.
void* MyMalloc(int size);
/// A new zero-filled block of count x size bytes; null when either is 0 or less.
void* MyCalloc(int count, int size);
/// block resized to size bytes (its contents kept up to the smaller size). A null block is
/// allocated as by MyMalloc; a size of 0 or less frees the block and gives null. The old
/// block is freed as it is: never pass a block holding a secret (see MyFreeWiped).
void* MyRealloc(void* block, int size);
/// Frees block; null is ignored.
void MyFree(void* block);

/// Overwrites size bytes of block with zeros in a way the compiler keeps, then frees it.
/// Null is ignored.
void MyFreeWiped(void* block, int size);

/// For tests: when set, MyFreeWiped calls it with each block after the wipe, before the free.
extern void (*MyFreeWipedObserver)(const void* block, int size);

#endif
