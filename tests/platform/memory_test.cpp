// Tests of the runtime allocator and frame-scoped memory lists.
#include "platform/Exceptions.h"
#include "platform/Memory.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MemoryListTest, ClearFreesEveryBlockAndListIsReusable) {
    MemoryList list;
    char* text = ml_strdup(&list, "kept");
    void* block = ml_malloc(&list, 64);
    // ml_strdup and ml_malloc each put one block on the list.
    EXPECT_EQ(list.blockCount(), 2u);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0) << "blocks are zero-filled";
    list.clear();
    EXPECT_EQ(list.blockCount(), 0u);
    // After clear the list takes new blocks and counts again from zero.
    EXPECT_NE(ml_malloc(&list, 8), nullptr);
    EXPECT_EQ(list.blockCount(), 1u);
}

TEST(MemoryListTest, ReallocKeepsBlockOnListAndItsContents) {
    MemoryList list;
    char* first = ml_strdup(&list, "first");
    // The block holding "first" is grown to 4096 bytes and is used through the returned pointer
    // from here on.
    char* grown = static_cast<char*>(ml_realloc(&list, first, 4096));
    char* last = ml_strdup(&list, "last");
    EXPECT_STREQ(grown, "first");
    // Growing the middle block must keep the links of its neighbours intact.
    char* middle = ml_strdup(&list, "middle");
    grown = static_cast<char*>(ml_realloc(&list, grown, 16384));
    EXPECT_STREQ(grown, "first");
    EXPECT_STREQ(last, "last");
    EXPECT_STREQ(middle, "middle");
    // Reallocation replaces a block instead of adding one, so three blocks remain: the grown one,
    // "last" and "middle".
    EXPECT_EQ(list.blockCount(), 3u);
    // A null block makes ml_realloc allocate, which adds a fourth block.
    EXPECT_NE(ml_realloc(&list, nullptr, 10), nullptr);
    EXPECT_EQ(list.blockCount(), 4u);
}

TEST(MemoryListTest, NullTextsGiveNull) {
    MemoryList list;
    EXPECT_EQ(ml_strdup(&list, nullptr), nullptr);
    EXPECT_EQ(mg_strdup(nullptr), nullptr);
    EXPECT_EQ(list.blockCount(), 0u);
}

TEST(MemoryListDeathTest, ReallocOfForeignBlockAborts) {
    MemoryList one, other;
    void* block = ml_malloc(&one, 4);
    // Reallocating through a list that does not hold the block must end the process with this
    // message.
    EXPECT_DEATH(ml_realloc(&other, block, 8), "not on this memory list");
}

TEST(FrameMemoryTest, CurrentListIsInnermostFrameAndIsFreedWhenFrameCloses) {
    // Outside any TryFrame the current list is the run-wide one.
    MemoryList* outside = eh_ml_current();
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(eh_ml_current(), outside) << "the run-wide list stays the same";
    {
        // Each TryFrame owns a memory list that is current while the frame lives; closing the
        // frame frees its blocks and makes the enclosing frame's list current again.
        TryFrame outer;
        EXPECT_EQ(eh_ml_current(), outer.memory());
        ml_strdup(eh_ml_current(), "outer");
        {
            TryFrame inner;
            EXPECT_EQ(eh_ml_current(), inner.memory());
            ml_malloc(eh_ml_current(), 100);
            ml_malloc(eh_ml_current(), 100);
            EXPECT_EQ(inner.memory()->blockCount(), 2u);
        }
        EXPECT_EQ(eh_ml_current(), outer.memory());
        EXPECT_EQ(outer.memory()->blockCount(), 1u);
    }
    EXPECT_EQ(eh_ml_current(), outside);
}
