// array_test.cpp: Array<T>, the linked list with a position cache and shared nil values.
#include "foundation/Array.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>
#include <vector>

// Reads the private links and cache of a list.
template <typename U> struct ArrayProbe {
    // Gives -1 when no node is cached, so an empty list and a valid cache index never look alike.
    static int cacheIndex(const Array<U>& a) { return a.cur ? a.curIndex : -1; }
    static const ArrayRep<U>* head(const Array<U>& a) { return a.head; }
    static const ArrayRep<U>* tail(const Array<U>& a) { return a.tail; }
    static const ArrayRep<U>* cache(const Array<U>& a) { return a.cur; }
};

// An element type that counts its lives, to catch lost or doubled copies.
struct Counted {
    // Constructions minus destructions, so a lost or doubled element shows up as a wrong count.
    static int live;
    // Counts copy constructions only; assignment is defaulted and changes neither counter.
    static int copies;
    int v;
    // The default -7 marks an element that was never given a value.
    Counted(int x = -7) : v(x) { ++live; }
    Counted(const Counted& o) : v(o.v) {
        ++live;
        ++copies;
    }
    Counted& operator=(const Counted& o) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;
int Counted::copies = 0;
ARRAY_INSTANCE(Counted);

// Gadget is never completed; only pointers to it are stored.
struct Gadget;
// The nil messages for this instance name it ptArray.Gadget*, as a test below expects.
ARRAY_INSTANCE(Gadget*);

ARRAY_INSTANCE(std::string);

struct Odd {
    int v;
};
// A hand-written instance: its name appears in the nil messages and makeNil sets the nil value to
// 42 instead of a default Odd.
template <> struct ArrayInstance<Odd> : ArrayInstanceDefaults<Odd> {
    static constexpr const char* name = "ptArray.Odd";
    static Odd makeNil() { return Odd{42}; }
};

namespace {

using IntProbe = ArrayProbe<int>;

// Builds the list with put only, so elements keep the given order.
Array<int> listOf(std::initializer_list<int> xs) {
    Array<int> a;
    for (int x : xs)
        a.put(x);
    return a;
}

// Reads through operator[] in index order, so afterwards the cache sits on the last element.
std::vector<int> contents(const Array<int>& a) {
    std::vector<int> v;
    for (int i = 0; i < a.length(); ++i)
        v.push_back(a[i]);
    return v;
}

const std::string kIntNil = "Accessing nil value in ptArray.int!\n";

std::string repeated(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// Each of the three indexes is read once through the non-const and once through the const
// operator, six messages in all, each giving the int nil 0.
TEST(ArrayTest, EmptyListIndexingYieldsNilWithOneMessageEach) {
    Array<int> a;
    const Array<int>& ca = a;
    EXPECT_EQ(a.length(), 0);
    EXPECT_TRUE(a.empty());
    testing::internal::CaptureStderr();
    for (int i : {0, -1, 5}) {
        EXPECT_EQ(a[i], 0);
        EXPECT_EQ(ca[i], 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), repeated(kIntNil, 6));
    EXPECT_TRUE(a.OK());
}

TEST(ArrayTest, PullAndPopOnEmptyListPrintAndReturnNil) {
    Array<int> a;
    testing::internal::CaptureStderr();
    EXPECT_EQ(a.pull(), 0);
    EXPECT_EQ(a.pop(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), repeated(kIntNil, 2));
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.OK());
}

// Deleting from an empty list prints nothing; inserting at 7 and at -3 both append, giving 7 then
// 9.
TEST(ArrayTest, DeleteOutOfRangeIsSilentAndInsertOutOfRangeAppends) {
    Array<int> a;
    testing::internal::CaptureStderr();
    a.del(0);
    a.del(-1);
    a.insert(7, 7);
    a.insert(9, -3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(contents(a), (std::vector<int>{7, 9}));
    EXPECT_TRUE(a.OK());
}

struct ThreeCase {
    const char* what;
    void (*op)(Array<int>&);
    std::vector<int> want;
    // Expected cache index after the operation.
    int wantCache; // -1: the cache stays where it was
};

TEST(ArrayTest, OperationsOnThreeElementList) {
    const ThreeCase cases[] = {
        {"insert at 1 goes before b", [](Array<int>& a) { a.insert(9, 1); }, {1, 9, 2, 3}, 1},
        {"insert at 3 appends", [](Array<int>& a) { a.insert(9, 3); }, {1, 2, 3, 9}, -1},
        {"insert at 0 pushes", [](Array<int>& a) { a.insert(9, 0); }, {9, 1, 2, 3}, 0},
        {"insert at -1 appends", [](Array<int>& a) { a.insert(9, -1); }, {1, 2, 3, 9}, -1},
        {"del at 1: cache on the successor", [](Array<int>& a) { a.del(1); }, {1, 3}, 1},
        {"del at 2 pulls", [](Array<int>& a) { a.del(2); }, {1, 2}, 0},
        {"del at 0 pops", [](Array<int>& a) { a.del(0); }, {2, 3}, 0},
        {"del at 3 does nothing", [](Array<int>& a) { a.del(3); }, {1, 2, 3}, -1},
        {"put keeps the cache", [](Array<int>& a) { a.put(9); }, {1, 2, 3, 9}, -1},
        {"push moves the cache", [](Array<int>& a) { a.push(9); }, {9, 1, 2, 3}, 0},
    };
    for (const ThreeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Array<int> a = listOf({1, 2, 3});
        // Reading index 2 puts the cache there, so every case starts from the same cache position.
        a[2];
        ASSERT_EQ(IntProbe::cacheIndex(a), 2);
        c.op(a);
        EXPECT_TRUE(a.OK());
        // -1 means the case expects the cache to remain at 2.
        EXPECT_EQ(IntProbe::cacheIndex(a), c.wantCache == -1 ? 2 : c.wantCache);
        EXPECT_EQ(contents(a), c.want);
    }
}

// Out-of-range reads on either side, through either operator, still print but must not move the
// cache off index 1.
TEST(ArrayTest, OutOfRangeIndexLeavesCache) {
    Array<int> a = listOf({1, 2, 3});
    const Array<int>& ca = a;
    a[1];
    testing::internal::CaptureStderr();
    a[3];
    ca[-1];
    EXPECT_EQ(testing::internal::GetCapturedStderr(), repeated(kIntNil, 2));
    EXPECT_EQ(IntProbe::cacheIndex(a), 1);
}

// After pop, the single remaining node is head, tail and cache at once with no links; pull then
// clears all three pointers.
TEST(ArrayTest, PopToOneElementAndPullToNone) {
    Array<int> a = listOf({1, 2});
    EXPECT_EQ(a.pop(), 1);
    EXPECT_EQ(IntProbe::head(a), IntProbe::tail(a));
    EXPECT_EQ(IntProbe::head(a)->prev, nullptr);
    EXPECT_EQ(IntProbe::head(a)->next, nullptr);
    EXPECT_EQ(IntProbe::cache(a), IntProbe::head(a));
    EXPECT_EQ(IntProbe::cacheIndex(a), 0);
    EXPECT_EQ(a.pull(), 2);
    EXPECT_EQ(IntProbe::head(a), nullptr);
    EXPECT_EQ(IntProbe::tail(a), nullptr);
    EXPECT_EQ(IntProbe::cache(a), nullptr);
    EXPECT_EQ(a.length(), 0);
    EXPECT_TRUE(a.OK());
}

// The write of 77 lands in the nil value, yet later out-of-range reads of another list and a pop
// still give 0, with four messages in all.
TEST(ArrayTest, WriteThroughNilDoesNotChangeLaterOutOfRangeReads) {
    Array<int> a;
    Array<int> b = listOf({1, 2});
    const Array<int>& cb = b;
    testing::internal::CaptureStderr();
    a[4] = 77;
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(cb[-1], 0);
    EXPECT_EQ(a.pop(), 0);
    EXPECT_EQ(b.length(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), repeated(kIntNil, 4));
}

TEST(ArrayTest, PointerInstanceHasNullNilAndOwnsOnlyPointers) {
    Array<Gadget*> a;
    // Any address serves, as it is stored and compared but never dereferenced.
    Gadget* g = reinterpret_cast<Gadget*>(&a);
    testing::internal::CaptureStderr();
    a[0] = g;
    EXPECT_EQ(a[1], nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              repeated("Accessing nil value in ptArray.Gadget*!\n", 2));
    a.put(g);
    EXPECT_EQ(a.pop(), g);
}

TEST(ArrayTest, InstanceMayChooseItsNilValue) {
    Array<Odd> a;
    testing::internal::CaptureStderr();
    // The write to the nil's field is lost: later pull and index reads still see 42, three
    // messages in all.
    a[0].v = 5;
    EXPECT_EQ(a.pull().v, 42);
    EXPECT_EQ(a[3].v, 42);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              repeated("Accessing nil value in ptArray.Odd!\n", 3));
}

TEST(ArrayTest, CopyAndAssignmentAreDeep) {
    Array<int> a = listOf({1, 2, 3});
    Array<int> copy(a);
    // The copy starts with its cache on index 0 while the source keeps its own at 2.
    EXPECT_EQ(IntProbe::cacheIndex(copy), 0);
    EXPECT_EQ(IntProbe::cacheIndex(a), 2);
    copy[0] = 10;
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));

    Array<int> b = listOf({8, 9});
    b = a;
    b[1] = 20;
    EXPECT_EQ(contents(b), (std::vector<int>{1, 20, 3}));
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));

    Array<int>& alias = a;
    // Self-assignment must keep the contents rather than free them first.
    a = alias;
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(a.OK());
    EXPECT_TRUE(b.OK());
    EXPECT_TRUE(copy.OK());

    // Assigning an empty list frees every node and leaves a consistent empty list.
    b = Array<int>();
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(b.OK());
}

// Inserting an element of the list itself must copy it before any node changes.
TEST(ArrayTest, InsertingOwnElementIsSafe) {
    // Forty characters is beyond the usual small-string buffer, so each string lives in heap
    // memory and a read after its node changes is caught by the sanitizers.
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
    struct Case {
        const char* what;
        void (*op)(Array<std::string>&);
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"put own head", [](Array<std::string>& l) { l.put(l[0]); }, {a, b, c, a}},
        {"push own tail", [](Array<std::string>& l) { l.push(l[2]); }, {c, a, b, c}},
        {"insert own element at its index",
         [](Array<std::string>& l) { l.insert(l[1], 1); },
         {a, b, b, c}},
        {"insert own head at 0", [](Array<std::string>& l) { l.insert(l[0], 0); }, {a, a, b, c}},
        {"overwrite with a neighbour", [](Array<std::string>& l) { l[1] = l[2]; }, {a, c, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array<std::string> l;
        for (const std::string& s : {a, b, c})
            l.put(s);
        k.op(l);
        ASSERT_TRUE(l.OK());
        ASSERT_EQ(l.length(), static_cast<int>(k.want.size()));
        for (int i = 0; i < l.length(); ++i)
            EXPECT_EQ(l[i], k.want[i]) << i;
    }
}

// Walking up and then down, each access lands one step from the cache and leaves the cache on the
// index just read.
TEST(ArrayTest, IndexOrderWalksMoveTheCacheOneStepAtATime) {
    Array<int> a;
    for (int i = 0; i < 10; ++i)
        a.put(i);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(a[i], i);
        EXPECT_EQ(IntProbe::cacheIndex(a), i);
    }
    for (int i = 9; i >= 0; --i) {
        EXPECT_EQ(a[i], i);
        EXPECT_EQ(IntProbe::cacheIndex(a), i);
    }
}

// The cases show the cost rule: the cache distance is |curIndex-i|, the head distance is i, and
// the tail is charged count-1-i plus one. Ties go to the cache. For count 10, cur 0, i 5 the cache
// costs 5 and the tail 4+1, so the cache wins; at i 6 the tail's 3+1 beats 6.
TEST(ArrayWalkTest, LookupStartsFromTheNearestPlaceAndTheCacheWinsTies) {
    struct Case {
        int count, curIndex, i;
        ArrayWalk::From from;
        int steps;
        bool forward;
        const char* why;
    } cases[] = {
        {10, 8, 9, ArrayWalk::CACHE, 1, true, "one step farther than the tail: cache"},
        {10, 8, 8, ArrayWalk::CACHE, 0, true, "the cache itself"},
        {10, 5, 4, ArrayWalk::CACHE, 1, false, "one back"},
        {10, 0, 5, ArrayWalk::CACHE, 5, true, "tie with the tail distance + 1"},
        {10, 0, 6, ArrayWalk::TAIL, 3, false, "past the tie: tail"},
        {10, 0, 9, ArrayWalk::TAIL, 0, false, "the tail itself"},
        {10, 9, 0, ArrayWalk::HEAD, 0, true, "the head itself"},
        {10, 9, 1, ArrayWalk::HEAD, 1, true, "near the head"},
        {10, 8, 4, ArrayWalk::CACHE, 4, false, "cache ties the head"},
        {10, 9, 4, ArrayWalk::HEAD, 4, true, "cache one step farther than the head: head"},
        {10, 9, 3, ArrayWalk::HEAD, 3, true, "past the tie: head"},
        {1, 0, 0, ArrayWalk::CACHE, 0, true, "single element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ArrayWalk w = ArrayWalk::plan(c.count, c.curIndex, c.i);
        EXPECT_EQ(w.from, c.from);
        EXPECT_EQ(w.steps, c.steps);
        // A zero-step walk has no direction, so forward is checked only when steps are taken.
        if (w.steps > 0) {
            EXPECT_EQ(w.forward, c.forward);
        }
    }
}

// Every count up to 12 with every cache and target index: the start plus or minus the steps must
// land on i.
TEST(ArrayWalkTest, EveryPlanReachesTheIndex) {
    for (int count = 1; count <= 12; ++count)
        for (int cur = 0; cur < count; ++cur)
            for (int i = 0; i < count; ++i) {
                ArrayWalk w = ArrayWalk::plan(count, cur, i);
                int start = w.from == ArrayWalk::CACHE  ? cur
                            : w.from == ArrayWalk::HEAD ? 0
                                                        : count - 1;
                int reached = w.forward ? start + w.steps : start - w.steps;
                ASSERT_EQ(reached, i) << count << " " << cur << " " << i;
                int best = std::min({std::abs(cur - i), i, count - 1 - i});
                // The plan may take one step more than the nearest distance, matching the extra
                // step charged for starting at the tail.
                ASSERT_LE(w.steps, best + 1) << count << " " << cur << " " << i;
            }
}

TEST(ArrayTest, ElementsAreCopiedOnceAndAllDestroyed) {
    Array<Counted> warm;
    testing::internal::CaptureStderr();
    warm.pop(); // makes the instance's nil value, which lives for the run
    // Writing through the nil value before taking the baseline keeps the long-lived nil object out
    // of the counts below.
    warm[0].v = 1;
    testing::internal::GetCapturedStderr();
    const int baseline = Counted::live;
    {
        Counted x(5);
        Counted::copies = 0;
        Array<Counted> a;
        for (int i = 0; i < 4; ++i)
            a.put(Counted(i));
        a.push(x);
        a.insert(x, 2);
        // Four temporaries put, then x pushed and inserted: one copy each, six in all; live adds x
        // and the six stored elements.
        EXPECT_EQ(Counted::copies, 6);
        EXPECT_EQ(Counted::live, baseline + 7);
        Array<Counted> b(a);
        // The copy constructor copies all six elements, giving 13.
        EXPECT_EQ(Counted::live, baseline + 13);
        b = a;
        // Assigning a list of equal length leaves the count at 13, however the old elements are
        // replaced.
        EXPECT_EQ(Counted::live, baseline + 13);
        // The list is 5,0,5,1,2,3: these deletions remove 1, then the head 5, then the last 3,
        // leaving 0,5,2, so pull returns 2.
        a.del(3);
        a.del(0);
        a.del(a.length() - 1);
        EXPECT_EQ(Counted::live, baseline + 10);
        EXPECT_EQ(a.pull().v, 2);
        // The pulled element's temporary is gone by now, so one fewer is live.
        EXPECT_EQ(Counted::live, baseline + 9);
    }
    // Leaving the scope destroys x and both lists, back to the baseline.
    EXPECT_EQ(Counted::live, baseline);
}

// Random operations on an Array and a std::list side by side; after each, the contents,
// the links and the cache position must agree with the model.
TEST(ArrayTest, RandomOperationsMatchStdListModel) {
    // A fixed seed, 40 rounds of 400 steps; cache holds the index the model expects to be cached,
    // -1 for none.
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        Array<int> a;
        std::list<int> model;
        int cache = -1;
        testing::internal::CaptureStderr();
        for (int step = 0; step < 400; ++step) {
            int n = static_cast<int>(model.size());
            // Indexes range two past each end so out-of-range paths are hit often.
            int i = std::uniform_int_distribution<int>(-2, n + 2)(rng);
            int x = static_cast<int>(rng() % 1000);
            int op = static_cast<int>(rng() % 9);
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) +
                         " op " + std::to_string(op) + " i " + std::to_string(i));
            switch (op) {
            case 0:
                a.push(x);
                model.push_front(x);
                cache = 0;
                break;
            case 1:
            // Cases 1 and 2 both put, so appending is drawn twice as often.
            case 2:
                a.put(x);
                model.push_back(x);
                // put leaves the cache alone, except that the first node of an empty list becomes
                // the cached one.
                if (n == 0)
                    cache = 0;
                break;
            case 3:
                a.insert(x, i);
                if (i == 0) {
                    model.push_front(x);
                    cache = 0;
                } else if (i < 0 || i >= n) {
                    model.push_back(x);
                    if (n == 0)
                        cache = 0;
                } else {
                    model.insert(std::next(model.begin(), i), x);
                    // A middle insert caches the new node at its index.
                    cache = i;
                }
                break;
            case 4:
                a.del(i);
                if (i >= 0 && i < n) {
                    model.erase(std::next(model.begin(), i));
                    // Removing the head or tail resets the cache to 0, or to none when the list
                    // empties; a middle removal caches the successor, now at i. For n 5 and i 2
                    // the cache ends at 2.
                    cache = (i == 0 || i == n - 1) ? (n > 1 ? 0 : -1) : i;
                }
                break;
            case 5: {
                int got = a.pull();
                if (n > 0) {
                    ASSERT_EQ(got, model.back());
                    model.pop_back();
                    // Like a head or tail deletion: cache 0 while elements remain.
                    cache = n > 1 ? 0 : -1;
                } else {
                    ASSERT_EQ(got, 0);
                }
                break;
            }
            case 6: {
                int got = a.pop();
                if (n > 0) {
                    ASSERT_EQ(got, model.front());
                    model.pop_front();
                    cache = n > 1 ? 0 : -1;
                } else {
                    ASSERT_EQ(got, 0);
                }
                break;
            }
            case 7: {
                const Array<int>& ca = a;
                // Reading through the const operator moves the cache too.
                int got = ca[i];
                if (i >= 0 && i < n) {
                    ASSERT_EQ(got, *std::next(model.begin(), i));
                    cache = i;
                } else {
                    ASSERT_EQ(got, 0);
                }
                break;
            }
            case 8:
                // Out of range the write goes to the nil value, leaving contents and cache as they
                // were.
                a[i] = x;
                if (i >= 0 && i < n) {
                    *std::next(model.begin(), i) = x;
                    cache = i;
                }
                break;
            }
            ASSERT_TRUE(a.OK());
            ASSERT_EQ(a.length(), static_cast<int>(model.size()));
            ASSERT_EQ(IntProbe::cacheIndex(a), cache);
        }
        // The nil messages are discarded; their count is checked in other tests.
        testing::internal::GetCapturedStderr();
        std::vector<int> want(model.begin(), model.end());
        EXPECT_EQ(contents(a), want);
        // A copy of the final list must be consistent and hold the same elements.
        Array<int> copy(a);
        EXPECT_TRUE(copy.OK());
        EXPECT_EQ(contents(copy), want);
    }
}

} // namespace
