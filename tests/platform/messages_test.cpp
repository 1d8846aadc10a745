// Tests of X/Open message records and their binding.
#include "platform/Exceptions.h"
#include "platform/Memory.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Owns a runtime text and gives it as a std::string.
std::string take(char* text) {
    // A null result becomes "<null>" so that it shows in a failed comparison; the text is freed
    // after copying, so callers pass only texts they own.
    std::string copy = text ? text : "<null>";
    mg_free(text);
    return copy;
}

// A string list whose elements point at the given texts (not owned).
struct BorrowedList {
    KRX_Types_StringList seq;
    explicit BorrowedList(const std::vector<const char*>& texts) {
        seq_init(&seq);
        // seq_add copies sizeof text bytes from &text, so each element is the char pointer itself
        // and the characters stay with the caller.
        for (const char* text : texts)
            seq_add(&seq, &text, sizeof text);
    }
    // Only the element buffer is released; the texts are never freed here.
    ~BorrowedList() { seq_free_buffer(&seq); }
};

std::string formatList(const char* text, const std::vector<const char*>& items) {
    BorrowedList list(items);
    // The any points at list.seq, which lives until formatList returns, past the krx_format call.
    any argument{TC_KRX_Types_StringList, &list.seq};
    return take(krx_format(text, &argument));
}

std::string formatString(const char* text, const char* value) {
    // For TC_string the any holds the address of the char pointer, not the characters.
    any argument{TC_string, &value};
    return take(krx_format(text, &argument));
}

} // namespace

struct FormatCase {
    const char* text;
    std::vector<const char*> items;
    const char* want;
    const char* why;
};

TEST(MessageFormatTest, PositionalAndListDirectives) {
    // Here %1$s and %2$s name list elements by position and %0$ names the whole list: %0$s joins
    // it with ", ", and %0$I{fmt}{sep} formats each element with fmt, where %1$s is that element,
    // and puts sep between; {a, b, c} with {<%1$s>}{, } gives <a>, <b>, <c>. Directives that
    // cannot be resolved are copied as written.
    const FormatCase cases[] = {
        {"plain", {}, "plain", "no directive"},
        {"100%% sure", {}, "100% sure", "escaped percent"},
        {"%2$s before %1$s", {"a", "b"}, "b before a", "arguments in any order"},
        {"%1$s%1$s", {"x"}, "xx", "an argument used twice"},
        {"%3$s", {"a", "b"}, "%3$s", "missing argument stays visible"},
        {"%1$q", {"a"}, "%1$q", "unknown conversion stays"},
        {"%s and %", {"a"}, "%s and %", "not positional"},
        {"%0$I{<%1$s>}{, }", {"a", "b", "c"}, "<a>, <b>, <c>", "list with separator"},
        {"%0$I{<%1$s>}{, }", {}, "", "empty list"},
        {"%0$I{[%1$s]}{-}", {"only"}, "[only]", "one element, no separator"},
        {"%0$I{<%1$s>", {"a"}, "%0$I{<a>", "unclosed braces copied"},
        {"%0$I{{%1$s}}{;}", {"a", "b"}, "{a};{b}", "nested braces in the element format"},
        {"%0$s", {"a", "b"}, "a, b", "the whole list as text"},
        {"%0$s", {"", "b", ""}, ", b, ", "empty elements keep their separators"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(formatList(c.text, c.items), c.want);
    }
}

// A lone string serves as argument 1 and, under %0$I, as a list of one; %2$s has no argument and
// is kept.
TEST(MessageFormatTest, StringArgumentIsArgumentOne) {
    EXPECT_EQ(formatString(" Host %1$s:", "alpha"), " Host alpha:");
    EXPECT_EQ(formatString("%0$I{(%1$s)}{,}", "alpha"), "(alpha)");
    EXPECT_EQ(formatString("%2$s", "alpha"), "%2$s");
}

TEST(MessageFormatTest, NullArgumentLeavesDirectives) {
    any none{TC_null, nullptr};
    EXPECT_EQ(take(krx_format("text %1$s", &none)), "text %1$s");
    EXPECT_EQ(take(krx_format("text", nullptr)), "text");
}

TEST(XOpenMessageTest, NewCopiesArgumentSoCallerMayFreeIt) {
    char* value = mg_strdup("host1");
    KRX_Types_XOpenMessage* message =
        krx_msg_new("InstallCatalog", " Host %1$s:", 93, TC_string, &value);
    // The caller's copy is freed before binding, so the message must hold its own copy of the
    // text.
    mg_free(value);
    ASSERT_EQ(message->_length, 1u);
    EXPECT_STREQ(message->entries()[0].catalog, "InstallCatalog");
    EXPECT_EQ(message->entries()[0].number, 93);
    EXPECT_EQ(take(krx_msg_bind(message, nullptr, nullptr)), " Host host1:\n");
    krx_msg_destroy(message);
}

TEST(XOpenMessageTest, BindEndsEveryEntryWithOneLineEnd) {
    KRX_Types_XOpenMessage* message = krx_msg_new("C", "first", 1, nullptr, nullptr);
    KRX_Types_XOpenMessage* second = krx_msg_new("C", "second\n", 2, TC_null, nullptr);
    KRX_Types_XOpenMessage* third = krx_msg_new("C", "\nthird\n\n", 3, TC_null, nullptr);
    // Appending moves the entries of second and third into message; the emptied shells are
    // released with seq_free_buffer and mg_free rather than krx_msg_destroy.
    seq_append(message, second, sizeof(KRX_Types_MessageEntry));
    seq_append(message, third, sizeof(KRX_Types_MessageEntry));
    EXPECT_EQ(second->_length, 0u) << "appending moves the entries";
    seq_free_buffer(second);
    mg_free(second);
    seq_free_buffer(third);
    mg_free(third);
    // Bind adds a line end only to text that lacks one: "first" gains one, "second\n" is kept, and
    // "\nthird\n\n" keeps its leading and doubled line ends.
    EXPECT_EQ(take(krx_msg_bind(message, nullptr, nullptr)), "first\nsecond\n\nthird\n\n");
    krx_msg_destroy(message);
}

TEST(XOpenMessageTest, NullMessageBindsToNullAndDestroysToNothing) {
    EXPECT_EQ(krx_msg_bind(nullptr, nullptr, nullptr), nullptr);
    krx_msg_destroy(nullptr);
}

TEST(XOpenMessageTest, ListMessageGrowsInPlaceWhenItsArgumentListIsExtended) {
    // Planning appends directories to an existing list message (message 105).
    BorrowedList dirs({"/opt/a"});
    KRX_Types_XOpenMessage* message = krx_msg_new("InstallCatalog", "dirs:\n%0$I{    %1$s}{\n}",
                                                  105, TC_KRX_Types_StringList, &dirs.seq);
    any& argument = message->entries()[0].argument;
    ASSERT_EQ(argument._type, TC_KRX_Types_StringList);
    // The list is reached through the message's stored argument, so an element added here appears
    // in the next bind, each element indented four spaces and joined by a line end.
    auto* list = static_cast<KRX_Types_StringList*>(argument._value);
    char* added = mg_strdup("/opt/b");
    seq_add(list, &added, sizeof added);
    EXPECT_EQ(take(krx_msg_bind(message, nullptr, nullptr)), "dirs:\n    /opt/a\n    /opt/b\n");
    krx_msg_destroy(message);
}

TEST(XOpenMessageTest, DeepCopyIsIndependent) {
    const char* value = "x";
    KRX_Types_XOpenMessage* message = krx_msg_new("C", "v=%1$s", 7, TC_string, &value);
    any source{TC_KRX_Types_XOpenMessage, message};
    any copy{};
    _t_copy_context context{};
    // The copy goes through TC_any with a fresh copy context; destroying the source before binding
    // the copy shows that the binding needs nothing from the source.
    _t_generic_copy(TC_any, &context, &source, &copy);
    krx_msg_destroy(message);
    auto* copied = static_cast<KRX_Types_XOpenMessage*>(copy._value);
    EXPECT_EQ(take(krx_msg_bind(copied, nullptr, nullptr)), "v=x\n");
    krx_free_generic(&copy, TC_any);
    EXPECT_EQ(copy._value, nullptr);
    EXPECT_EQ(copy._type, TC_null);
}

TEST(XOpenMessageTest, EmbeddedExceptionDirective) {
    // The expected text shows the two trailing arguments, "/cdrom" and "KRX", filling %7$s and
    // %8$s of the exception's text.
    krx_exception* exception = _create_SysAdminException_ExEntryNotFound(
        "Exception", "C", 149, "gone %7$s/%8$s", 0, &emptyContext, "/cdrom", "KRX");
    KRX_Types_XOpenMessage* message =
        krx_msg_new("InstallCatalog", "  %0$M", 118, TC_krx_exception, exception);
    // The exception is freed before binding, so the message holds what %0$M needs.
    krx_exception_free(exception);
    EXPECT_EQ(take(krx_msg_bind(message, nullptr, nullptr)), "  gone /cdrom/KRX\n");
    krx_msg_destroy(message);
}

// An exception's text that names the exception itself (%0$) would format itself without end:
// the directive is copied as it stands.
TEST(XOpenMessageTest, ExceptionTextNamingItselfIsCopied) {
    for (const char* own : {"own %0$M text", "own %0$s text", "own %0$d text"}) {
        SCOPED_TRACE(own);
        krx_exception* exception =
            krx_exception_new("Exception", "C", 7, own, 0, &emptyContext, nullptr, 0);
        KRX_Types_XOpenMessage* message =
            krx_msg_new("InstallCatalog", "  %0$M", 118, TC_krx_exception, exception);
        // %0$M takes in the exception's text as written, so its own %0$ directive stays
        // unexpanded.
        EXPECT_EQ(take(krx_msg_bind(message, nullptr, nullptr)), std::string("  ") + own + "\n");
        any argument{TC_krx_exception, exception};
        // Another text naming the exception gets the exception's text, copied as it stands.
        EXPECT_EQ(take(krx_format(own, &argument)), std::string("own ") + own + " text");
        krx_msg_destroy(message);
        krx_exception_free(exception);
    }
}

TEST(XOpenMessageTest, EmbeddedMessageDirectiveDropsInnerLineEnd) {
    KRX_Types_XOpenMessage* inner = krx_msg_new("C", "inner", 1, nullptr, nullptr);
    KRX_Types_XOpenMessage* outer = krx_msg_new("C", "[%0$M]", 2, TC_KRX_Types_XOpenMessage, inner);
    krx_msg_destroy(inner);
    // The inner message alone would bind to "inner\n"; embedded, its line end is dropped, so the
    // result is "[inner]" plus the outer's own line end.
    EXPECT_EQ(take(krx_msg_bind(outer, nullptr, nullptr)), "[inner]\n");
    krx_msg_destroy(outer);
}

TEST(SequenceTest, AddCopiesBytesAndAppendToItselfChangesNothing) {
    _sequence_generic seq;
    seq_init(&seq);
    for (int i = 0; i < 100; ++i)
        seq_add(&seq, &i, sizeof i);
    ASSERT_EQ(seq._length, 100u);
    EXPECT_GE(seq._maximum, 100u);
    EXPECT_EQ(static_cast<int*>(seq._buffer)[99], 99);
    // Appending a sequence to itself is expected to leave it unchanged at 100 elements.
    seq_append(&seq, &seq, sizeof(int));
    EXPECT_EQ(seq._length, 100u);
    seq_free_buffer(&seq);
    EXPECT_EQ(seq._buffer, nullptr);
    EXPECT_EQ(seq._length, 0u);
}

TEST(TypedValueTest, AnySequenceCopiesEveryElementDeeply) {
    const char* texts[] = {"one", "two"};
    any elements[] = {{TC_string, &texts[0]}, {TC_string, &texts[1]}};
    _sequence_generic seq;
    seq_init(&seq);
    for (const any& element : elements)
        seq_add(&seq, &element, sizeof element);
    any source{TC_ORB_any_sequence, &seq};
    any copy{};
    _t_copy_context context{};
    // Each element of the any sequence is copied with its string, so freeing the source buffer
    // before rendering leaves the copy whole; its text joins the elements with ", ".
    _t_generic_copy(TC_any, &context, &source, &copy);
    seq_free_buffer(&seq);
    EXPECT_EQ(take(krx_value_text(&copy)), "one, two");
    krx_free_generic(&copy, TC_any);
}
