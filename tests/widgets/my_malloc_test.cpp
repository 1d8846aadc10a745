// Tests of the widgets' allocation wrappers.
#include <gtest/gtest.h>

#include "widgets/MyMalloc.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

TEST(MyMallocTest, SizesOfZeroOrLessAllocateNothing) {
    EXPECT_EQ(MyMalloc(0), nullptr);
    EXPECT_EQ(MyMalloc(-1), nullptr);
    EXPECT_EQ(MyMalloc(INT_MIN), nullptr);
    EXPECT_EQ(MyCalloc(0, 8), nullptr);
    EXPECT_EQ(MyCalloc(8, 0), nullptr);
    EXPECT_EQ(MyCalloc(-1, 8), nullptr);
    EXPECT_EQ(MyCalloc(8, -1), nullptr);
    MyFree(nullptr); // ignored
}

TEST(MyMallocTest, BlocksAreUsableToTheirSize) {
    char* block = static_cast<char*>(MyMalloc(1));
    ASSERT_NE(block, nullptr);
    block[0] = 'x'; // the sanitizer checks the bounds
    MyFree(block);

    int* zeros = static_cast<int*>(MyCalloc(3, sizeof(int)));
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(zeros[0] | zeros[1] | zeros[2], 0);
    MyFree(zeros);
}

TEST(MyMallocTest, Realloc) {
    struct Case {
        bool withBlock;
        int size;
        bool wantBlock;
    } cases[] = {
        {false, 10, true}, // a null block is allocated as by MyMalloc
        {false, 0, false}, // nothing to allocate
        {false, -3, false},
        {true, 0, false}, // the block is freed (the leak checker would see it otherwise)
        {true, -3, false},
        {true, 1, true},   // shrinks, keeps the first byte
        {true, 100, true}, // grows, keeps the four bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.withBlock << " " << c.size);
        char* block = nullptr;
        if (c.withBlock) {
            block = static_cast<char*>(MyMalloc(4));
            std::memcpy(block, "abcd", 4);
        }
        char* result = static_cast<char*>(MyRealloc(block, c.size));
        EXPECT_EQ(result != nullptr, c.wantBlock);
        if (result) {
            result[c.size - 1] = 'z'; // usable to its new size
            if (c.withBlock) {
                EXPECT_EQ(std::memcmp(result, "abcd", std::min(c.size - 1, 4)), 0);
            }
        }
        MyFree(result);
    }
}

TEST(MyMallocTest, FreeWipedZeroesTheWholeBlockFirst) {
    static int seenSize;
    static bool allZero;
    MyFreeWipedObserver = [](const void* block, int size) {
        seenSize = size;
        allZero = true;
        for (int i = 0; i < size; ++i)
            allZero = allZero && static_cast<const char*>(block)[i] == 0;
    };
    char* secret = static_cast<char*>(MyMalloc(7));
    std::memcpy(secret, "secret", 7);
    MyFreeWiped(secret, 7);
    MyFreeWipedObserver = nullptr;
    EXPECT_EQ(seenSize, 7);
    EXPECT_TRUE(allZero);
    MyFreeWiped(nullptr, 5); // ignored
}

TEST(MyMallocDeathTest, AFailedAllocationEndsTheProgram) {
    // The product overflows, so the allocator refuses it.
    EXPECT_DEATH(MyCalloc(INT_MAX, INT_MAX), "");
}

} // namespace
