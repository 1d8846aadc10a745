// Tests of Message, the runtime's catalog message wrapper.
#include "foundation/Any.h"
#include "foundation/Message.h"
#include "foundation/Str.h"
#include "platform/Memory.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Builds a one-entry message in catalog "TestCatalog" from the text and an optional argument; a
// default Any passes an empty argument. Each caller either hands the pointer to a Message with
// flag 1 or frees it itself.
KRX_Types_XOpenMessage* raw(const char* text, const Any& argument = Any()) {
    return krx_msg_new("TestCatalog", text, 1, argument.type(), argument.value());
}

// Each entry's bound text ends with a newline, so a single entry "x" reads back as "x\n".
std::string textOf(const Message& message) {
    return message.bound_msg().chars();
}

} // namespace

// A default Message has no underlying message and no bound text, and printing it writes nothing;
// copying it or building one from a null pointer also gives an empty Message.
TEST(MessageTest, EmptyMessageHoldsAndPrintsNothing) {
    Message empty;
    EXPECT_EQ(empty.krx_msg(), nullptr);
    EXPECT_EQ(empty.bound(), nullptr);
    EXPECT_EQ(empty.bound_msg().length(), 0);
    std::ostringstream out;
    out << empty;
    EXPECT_EQ(out.str(), "");
    Message copy(empty);
    EXPECT_EQ(copy.krx_msg(), nullptr);
    Message fromNull(nullptr, 0);
    EXPECT_TRUE(fromNull.empty());
}

TEST(MessageTest, AdoptingTakesTheVeryMessageAndCopyingLeavesTheCallersOwn) {
    KRX_Types_XOpenMessage* adopted = raw("adopted");
    // With flag 1 the Message keeps the very pointer it is given and takes over freeing it.
    Message holder(adopted, 1);
    EXPECT_EQ(holder.krx_msg(), adopted);

    KRX_Types_XOpenMessage* callers = raw("callers");
    Message copier;
    // With flag 0, add_msg stores its own copy, so the stored pointer differs from the one passed
    // in.
    copier.add_msg(callers, 0);
    EXPECT_NE(copier.krx_msg(), callers);
    EXPECT_EQ(textOf(copier), "callers\n");
    krx_msg_destroy(callers); // still the caller's to free

    Message empty;
    KRX_Types_XOpenMessage* taken = raw("taken");
    // Adopting into an empty Message keeps the pointer, just as the constructor does.
    empty.add_msg(taken, 1);
    EXPECT_EQ(empty.krx_msg(), taken);
}

TEST(MessageTest, AddedEntriesFollowInOrderAndEmptyAddsNothing) {
    Message message(raw("first %1$s", Any(Str("a"))), 1);
    Message second(raw("second"), 1);
    message.add_msg(second);
    // An empty Message adds no entry, which is why the count below is 3, not 4.
    message.add_msg(Message());
    message.add_msg(raw("third"), 1);
    // Entries bind in the order they were added; "%1$s" takes the Str argument "a".
    EXPECT_EQ(textOf(message), "first a\nsecond\nthird\n");
    EXPECT_EQ(textOf(second), "second\n") << "the added Message keeps its own";
    EXPECT_EQ(message.krx_msg()->_length, 3u);
}

TEST(MessageTest, AddingToItselfDoublesTheEntries) {
    Message message(raw("one"), 1);
    // Adding a Message to itself appends a copy of its own entries, so one entry becomes two.
    message.add_msg(message);
    EXPECT_EQ(textOf(message), "one\none\n");
    message.add_msg(message.krx_msg(), 1); // its own pointer, adopted: still a copy
    // The adopted pointer is the message's own, so it is copied rather than kept: two entries
    // become four.
    EXPECT_EQ(textOf(message), "one\none\none\none\n");
}

TEST(MessageTest, CopyAndAssignmentAreDeepAndSelfSafe) {
    Message original(raw("text"), 1);
    Message copy(original);
    EXPECT_NE(copy.krx_msg(), original.krx_msg());
    Message assigned;
    assigned = original;
    EXPECT_NE(assigned.krx_msg(), original.krx_msg());
    original.add_msg(raw("more"), 1);
    EXPECT_EQ(textOf(copy), "text\n");
    EXPECT_EQ(textOf(assigned), "text\n");
    Message& alias = assigned;
    // Self-assignment through a reference must keep the content rather than free it first.
    assigned = alias;
    EXPECT_EQ(textOf(assigned), "text\n");
    assigned = Message();
    EXPECT_TRUE(assigned.empty());
}

TEST(MessageTest, FromCatalogTextAndArgumentStrings) {
    Array<Str> args;
    args.put("pkg");
    args.put("host");
    // The Array<Str> fills "%1$s" and "%2$s" by position, and the leading spaces of the catalog
    // text are kept.
    Message message("InstallCatalog", "  The %1$s can not be shared from %2$s.", 108, args);
    EXPECT_EQ(textOf(message), "  The pkg can not be shared from host.\n");
    // The number passed to the constructor becomes the number of the first entry.
    EXPECT_EQ(message.krx_msg()->entries()[0].number, 108);
}

TEST(MessageTest, PrintingWritesTheBoundTextWithoutAddingALineEnd) {
    Message message(raw("a"), 1);
    message.add_msg(raw("b\n"), 1);
    std::ostringstream out;
    // The entry "b\n" prints as "b\n", not "b\n\n", so a text that already ends in a line end gets
    // no second one.
    out << message << "|";
    EXPECT_EQ(out.str(), "a\nb\n|");
}
