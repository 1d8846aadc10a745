// array_str_test.cpp: the Str instance of Array: its nil value, its name, and element copies.
#include "foundation/Array.h"
#include "foundation/Str.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>

namespace {

// Each access to the nil value writes this line to stderr once, so counting it counts the
// accesses.
const std::string kStrNil = "Accessing nil value in ptArray.Str!\n";

// Six nil accesses follow (two writes through indexes on the empty list, two out-of-range reads of
// b, pop and pull), hence six messages. Reads after the writes still give "", so writing to the
// nil value leaves no trace.
TEST(ArrayStrTest, NilValueIsTheEmptyStringAndWritesDoNotStick) {
    Array<Str> a;
    Array<Str> b;
    b.put(Str("one"));
    const Array<Str>& cb = b;
    testing::internal::CaptureStderr();
    a[0] = Str("written through nil");
    a[-1] += "more";
    EXPECT_STREQ(b[1].chars(), "");
    EXPECT_STREQ(cb[7].chars(), "");
    EXPECT_EQ(a.pop().length(), 0);
    EXPECT_EQ(a.pull().length(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              kStrNil + kStrNil + kStrNil + kStrNil + kStrNil + kStrNil);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.length(), 1);
}

// Changing the copy and the assigned list must leave a untouched, and assignment replaces the old
// one-element contents with two elements.
TEST(ArrayStrTest, CopiesAreIndependent) {
    Array<Str> a;
    a.put(Str("alpha"));
    a.put(Str("beta"));
    Array<Str> copy(a);
    copy[0] += "-changed";
    Array<Str> assigned;
    assigned.put(Str("old"));
    assigned = a;
    assigned[1] = Str("gamma");
    EXPECT_STREQ(a[0].chars(), "alpha");
    EXPECT_STREQ(a[1].chars(), "beta");
    EXPECT_STREQ(copy[0].chars(), "alpha-changed");
    EXPECT_STREQ(assigned[1].chars(), "gamma");
    EXPECT_EQ(assigned.length(), 2);
}

// Random edits of a list of strings beside a std::list; every copy and destruction of a
// Str runs under the sanitizers.
TEST(ArrayStrTest, RandomEditsMatchStdListModel) {
    // A fixed seed makes every failing run reproducible.
    std::mt19937 rng(777);
    Array<Str> a;
    std::list<std::string> model;
    testing::internal::CaptureStderr();
    for (int step = 0; step < 2000; ++step) {
        int n = static_cast<int>(model.size());
        // Indexes run from -1 to n+1, so both ends are exercised just outside the valid range.
        int i = std::uniform_int_distribution<int>(-1, n + 1)(rng);
        // Texts are 0 to 39 repeats of one letter, so empty strings occur too.
        std::string text(rng() % 40, static_cast<char>('a' + rng() % 26));
        switch (rng() % 6) {
        case 0:
            a.push(Str(text.c_str()));
            model.push_front(text);
            break;
        case 1:
            a.put(Str(text.c_str()));
            model.push_back(text);
            break;
        case 2:
            // The model mirrors the list's rule: 0 pushes to the front, any index below 0 or at
            // least n appends, anything else goes before element i.
            a.insert(Str(text.c_str()), i);
            if (i == 0)
                model.push_front(text);
            else if (i < 0 || i >= n)
                model.push_back(text);
            else
                model.insert(std::next(model.begin(), i), text);
            break;
        case 3:
            // Out-of-range deletion does nothing, so the model changes only for 0..n-1.
            a.del(i);
            if (i >= 0 && i < n)
                model.erase(std::next(model.begin(), i));
            break;
        case 4: {
            Str got = a.pop();
            // On an empty list pop yields the nil value, an empty string.
            ASSERT_STREQ(got.chars(), n ? model.front().c_str() : "");
            if (n)
                model.pop_front();
            break;
        }
        case 5:
            // Out of range, the append goes to the nil value, so the model stays the same.
            a[i] += Str(text.c_str());
            if (i >= 0 && i < n)
                *std::next(model.begin(), i) += text;
            break;
        }
        ASSERT_TRUE(a.OK());
        ASSERT_EQ(a.length(), static_cast<int>(model.size()));
    }
    // The nil messages from out-of-range steps are discarded; only the contents matter here.
    testing::internal::GetCapturedStderr();
    int i = 0;
    for (const std::string& s : model)
        EXPECT_STREQ(a[i++].chars(), s.c_str());
}

} // namespace
