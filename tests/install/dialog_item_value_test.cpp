// dialog_item_value_test.cpp: a value written into a dialog item and read back from it.
#include "install/DialogItemValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pieces of an item "name:label:<text>:<rest>" as its reader cuts them: each choice of the
// value as the value it stands for, then the rest.
std::vector<std::string> readBack(const std::string& text, const std::string& rest) {
    std::string item = text + ":" + rest;
    std::vector<char> buffer(item.begin(), item.end());
    buffer.push_back('\0');
    char* after = cutAtItemSeparator(buffer.data(), ':');
    std::vector<std::string> pieces;
    for (char* piece = buffer.data(); piece;) {
        char* next = cutAtItemSeparator(piece, ',');
        unescapeItemValue(piece);
        pieces.push_back(piece);
        piece = next;
    }
    pieces.push_back(after ? after : "(no rest)");
    return pieces;
}

TEST(DialogItemValueTest, AValueComesBackWholeWhateverItHolds) {
    const struct Case {
        const char *value, *written;
    } cases[] = {
        {"", ""},
        {"/srv/db", "/srv/db"},
        {"/srv/a,b", "/srv/a\\,b"},
        {"/srv/a:b", "/srv/a\\:b"},
        {"/srv/a,b:c!", "/srv/a\\,b\\:c!"},
        {",:", "\\,\\:"},
        {"a\\", "a\\\\"},       // a '\' at the end does not take the ':' after it
        {"a\\,b", "a\\\\\\,b"}, // nor does a '\' that a '\' took
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Str written = itemValueText(Str(c.value));
        EXPECT_EQ(c.written, std::string(written.chars(), written.length()));
        EXPECT_EQ((std::vector<std::string>{c.value, "1"}), readBack(c.written, "1"));
    }
}

TEST(DialogItemValueTest, OnlySeparatorsOfTheirOwnCut) {
    EXPECT_EQ((std::vector<std::string>{"a,b", "c", "", "d:e", "2"}),
              readBack("a\\,b,c,,d\\:e", "2"));
    char taken[] = "a\\:b\\,c";
    EXPECT_EQ(nullptr, cutAtItemSeparator(taken, ':'));
    EXPECT_EQ(nullptr, itemSeparator(taken, ','));
    EXPECT_STREQ("a\\:b\\,c", taken); // left as it was
    EXPECT_EQ(nullptr, itemSeparator(nullptr, ','));
    char lone[] = "\\";
    unescapeItemValue(lone);
    EXPECT_STREQ("\\", lone);
}

} // namespace
