// tests/threads/cthread_queue_test.cpp: the FIFO queues the substrate links its records on.
#include "substrate/threads/cthreads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace substrate {
namespace {

// Item inherits the link as its base class, so contents can static_cast each link back to the Item
// that holds it.
struct Item : cthread_queue_link {
    char name;
};

// Follows next pointers from the head until null and collects one name character per element.
std::string contents(const cthread_queue& q) {
    std::string names;
    for (const cthread_queue_link* e = q.head; e != nullptr; e = e->next)
        names += static_cast<const Item*>(e)->name;
    return names;
}

// preq links at the head and enq at the tail. Both must keep head and tail right, including on an
// empty queue.
TEST(CthreadQueueTest, EnqPreqDeqKeepBothEnds) {
    Item a{}, b{}, c{};
    a.name = 'a', b.name = 'b', c.name = 'c';
    cthread_queue q = {};
    EXPECT_EQ(cthread_queue_deq(&q), nullptr) << "an empty queue yields null";
    cthread_queue_enq(&q, &b);
    cthread_queue_preq(&q, &a);
    cthread_queue_enq(&q, &c);
    EXPECT_EQ(contents(q), "abc");
    EXPECT_EQ(cthread_queue_head(&q), &a);
    EXPECT_EQ(cthread_queue_deq(&q), &a);
    EXPECT_EQ(cthread_queue_deq(&q), &b);
    EXPECT_EQ(q.tail, &c);
    EXPECT_EQ(cthread_queue_deq(&q), &c);
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr) << "the last deq clears the tail too";
    cthread_queue_preq(&q, &b); // preq on an empty queue sets the tail
    cthread_queue_enq(&q, &c);
    EXPECT_EQ(contents(q), "bc");
}

// Kept at namespace scope because cthread_queue_map passes only the element to its function, with
// no context argument.
cthread_queue requeue_target = {};

void move_to_target(cthread_queue_link* e) {
    cthread_queue_enq(&requeue_target, e);
}

// Enqueuing an element on the target rewrites its next link. If map read the successor after the
// call, it would walk into requeue_target, and the result would differ from wxyz.
TEST(CthreadQueueTest, MapReadsTheSuccessorBeforeCallingSoElementsMayMove) {
    Item items[4];
    cthread_queue q = {};
    for (int i = 0; i < 4; ++i) {
        items[i].name = static_cast<char>('w' + i);
        cthread_queue_enq(&q, &items[i]);
    }
    requeue_target = {};
    cthread_queue_map(&q, move_to_target);
    EXPECT_EQ(contents(requeue_target), "wxyz");
}

TEST(CthreadQueueTest, AllocatedQueueStartsEmptyAndWaitQueueKeepsItsName) {
    cthread_queue* q = cthread_queue_alloc();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->head, nullptr);
    EXPECT_EQ(q->tail, nullptr);
    cthread_queue_free(q);

    Item a{};
    cthread_wait_queue wq = {};
    EXPECT_STREQ(cthread_wait_queue_name(&wq), "?");
    cthread_wait_queue_set_name(&wq, "ready");
    cthread_queue_enq(&wq.queue, &a);
    // The init empties the queue, dropping a, but it keeps the name set earlier.
    cthread_wait_queue_init(&wq);
    EXPECT_EQ(wq.queue.head, nullptr);
    EXPECT_STREQ(cthread_wait_queue_name(&wq), "ready");
}

} // namespace
} // namespace substrate
