// Tests of Any, the runtime's typed value.
#include "foundation/Any.h"
#include "foundation/Str.h"
#include "platform/Memory.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Copies the value into a plain any, asks krx_value_text for its text, and keeps a std::string
// copy so the returned buffer can be released with mg_free before returning.
std::string textOf(const Any& value) {
    any view = value;
    char* text = krx_value_text(&view);
    std::string copy = text;
    mg_free(text);
    return copy;
}

// Only for TC_string values: value() then points at a char* slot, so one dereference gives the
// text.
const char* stringOf(const Any& value) {
    return *static_cast<char**>(value.value());
}

} // namespace

TEST(AnyTest, DefaultIsNullAndNotOwned) {
    Any none;
    EXPECT_EQ(none.type(), TC_null);
    EXPECT_EQ(none.value(), nullptr);
    EXPECT_FALSE(none.owned());
    Any copy(none);
    EXPECT_EQ(copy.type(), TC_null);
    EXPECT_EQ(copy.value(), nullptr);
}

// The Str is reassigned after the Any is built, yet the Any still reads "alpha", so it holds its
// own copy of the characters.
TEST(AnyTest, StringIsAnOwnedCopyOfTheText) {
    Str text("alpha");
    Any value(text);
    text = "changed";
    EXPECT_EQ(value.type(), TC_string);
    EXPECT_TRUE(value.owned());
    EXPECT_STREQ(stringOf(value), "alpha");
}

// The first element is changed after construction and must not show through; the empty string must
// stay as a third element rather than be dropped.
TEST(AnyTest, StringListCopiesEveryTextInOrder) {
    Array<Str> texts;
    texts.put("one");
    texts.put("two");
    texts.put("");
    Any value(texts);
    texts[0] = "gone";
    ASSERT_EQ(value.type(), TC_KRX_Types_StringList);
    auto* list = static_cast<KRX_Types_StringList*>(value.value());
    ASSERT_EQ(list->_length, 3u);
    EXPECT_STREQ(stringListItems(list)[0], "one");
    EXPECT_STREQ(stringListItems(list)[1], "two");
    EXPECT_STREQ(stringListItems(list)[2], "");
}

// Even with no elements there is a list object, so value() is non-null and only _length is 0.
TEST(AnyTest, EmptyArrayIsAListWithoutElements) {
    Any value{Array<Str>()};
    ASSERT_EQ(value.type(), TC_KRX_Types_StringList);
    ASSERT_NE(value.value(), nullptr);
    EXPECT_EQ(static_cast<KRX_Types_StringList*>(value.value())->_length, 0u);
}

// Flag 0 makes the Any point at the caller's slot itself; a copy made from it gets its own buffer.
// After the scope the caller's text must still read the same.
TEST(AnyTest, WithoutCopyFlagRefersToCallersValueAndLeavesItAlone) {
    char* text = mg_strdup("caller's");
    {
        Any reference(&text, TC_string, 0);
        EXPECT_FALSE(reference.owned());
        EXPECT_EQ(reference.value(), &text);
        Any copy(reference); // copies are always owned
        EXPECT_TRUE(copy.owned());
        EXPECT_NE(stringOf(copy), text);
        EXPECT_STREQ(stringOf(copy), "caller's");
    }
    EXPECT_STREQ(text, "caller's");
    mg_free(text);
}

TEST(AnyTest, WithCopyFlagHoldsItsOwnCopy) {
    char* text = mg_strdup("copied");
    // Flag 1 copies at once, so freeing text on the next line must not affect the value.
    Any value(&text, TC_string, 1);
    mg_free(text);
    EXPECT_TRUE(value.owned());
    EXPECT_STREQ(stringOf(value), "copied");
}

TEST(AnyTest, AssignmentToSelfKeepsValueAndOverOwnedFreesOld) {
    Any value(Str("kept"));
    void* before = value.value();
    Any& alias = value;
    value = alias;
    // Self-assignment keeps the same storage, not a fresh copy.
    EXPECT_EQ(value.value(), before);
    EXPECT_STREQ(stringOf(value), "kept");

    Array<Str> texts;
    texts.put("a");
    value = Any(texts); // the old string must be freed (leak check) and replaced
    EXPECT_EQ(value.type(), TC_KRX_Types_StringList);
    EXPECT_EQ(textOf(value), "a");
    value = Any();
    EXPECT_EQ(value.type(), TC_null);
    EXPECT_TRUE(value.owned()) << "an assigned value is an owned copy, even of nothing";
}

TEST(AnyTest, ArrayOfAnysBecomesAnAnySequence) {
    Array<Any> values;
    values.put(Any(Str("x")));
    Array<Str> list;
    list.put("y");
    list.put("z");
    values.put(Any(list));
    Any sequence = ArrayAny2Any(values);
    EXPECT_EQ(sequence.type(), TC_ORB_any_sequence);
    EXPECT_EQ(static_cast<_sequence_generic*>(sequence.value())->_length, 2u);
    // The nested two-element list is flattened into the text, giving "x, y, z" for the two values.
    EXPECT_EQ(textOf(sequence), "x, y, z");
}
