// Tests of the texts around host commands: password masking, the output markers and the
// answer of a remote file read.
#include "install/CommandExecutionMarkers.h"
#include "install/CommandStarterMask.h"
#include "install/HostFilesAnswer.h"
#include "install/PasswordArguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct MaskCase {
    const char *text, *password, *want, *why;
};

// Each case masks every occurrence of the password with XxX, in key=value form and bare. An empty
// password leaves the text as it is, and a password equal to the mask leaves the text unchanged.
// Matches do not overlap: "aaaa" with "aa" masks positions 0 and 2, giving two masks.
TEST(MaskPasswordTest, KeyFormAndBareOccurrences) {
    const MaskCase cases[] = {
        {"IP=secret;export IP", "secret", "IP=XxX;export IP", "key form"},
        {"a=secret;b=secret;", "secret", "a=XxX;b=XxX;", "every key"},
        {"echo secret", "secret", "echo XxX", "bare occurrence is masked too"},
        {"x=secret", "secret", "x=XxX", "no semicolon: bare"},
        {"echo hello", "secret", "echo hello", "absent"},
        {"IP=XxX;", "XxX", "IP=XxX;", "password equal to the mask"},
        {"IP=aa;", "", "IP=aa;", "empty password"},
        {"aaaa", "aa", "XxXXxX", "adjacent occurrences, left to right"},
        {"=a;a", "a", "=XxX;XxX", "key first, then bare"},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.want, maskPassword(c.text, c.password));
    }
}

// The password goes into commands as one single-quoted shell word: that form is masked too.
TEST(MaskPasswordTest, QuotedFormAsInserted) {
    const MaskCase cases[] = {
        {"K='ab'\\''cd';x", "ab'cd", "K=XxX;x", "key form of the quoted word"},
        {"echo 'ab'\\''cd'", "ab'cd", "echo XxX", "bare quoted word"},
        {"K='pw';echo pw", "pw", "K=XxX;echo XxX", "plain password, quoted and bare"},
        {"K='a b' c", "a b", "K=XxX c", "no semicolon"},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::string masked = maskPassword(c.text, c.password);
        EXPECT_EQ(c.want, masked);
        EXPECT_EQ(std::string::npos, masked.find("cd")) << masked;
    }
}

// Arguments that set a password are logged with a placeholder for the value.
TEST(LoggedArgumentTest, PasswordValuesAreHidden) {
    // Only the exact upper-case keys IP, @IP@ and @RP@ get a placeholder, even when the value is
    // empty. The match is case-sensitive: ip=lower passes through, as do option forms like -GIP.
    const struct {
        const char* argument;
        const char* logged;
    } cases[] = {
        {"IP=secret", "IP=<install key>"},
        {"@IP@=secret", "@IP@=<install key>"},
        {"@RP@=secret", "@RP@=<root password>"},
        {"IP=", "IP=<install key>"},
        {"BIN=/opt/bin", "BIN=/opt/bin"},
        {"ip=lower", "ip=lower"}, // another install type
        {"-GIP:Installation password::1", "-GIP:Installation password::1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_STREQ(c.logged, loggedArgument(c.argument).chars());
    }
    // A null argument is logged as the empty string.
    EXPECT_STREQ("", loggedArgument(nullptr).chars());
}

// raw is the captured output; found and want are the expected return value and extracted text.
struct MarkerCase {
    const char* raw;
    bool found;
    const char* want;
    const char* why;
};

// found needs both markers. For "BEG_OF_STREAM\nabc\n\nEND_OF_STREAM\n", the text between the
// markers is "abc\n" once the newline after the begin marker and the one before the end marker are
// dropped. An end marker inside the text is kept because the last one counts.
TEST(MarkedOutputTest, CutsBetweenFirstBeginAndLastEnd) {
    const MarkerCase cases[] = {
        {"BEG_OF_STREAM\n\nEND_OF_STREAM\n", true, "", "command printed nothing"},
        {"BEG_OF_STREAM\nabc\nEND_OF_STREAM\n", true, "abc", "no newline of its own"},
        {"BEG_OF_STREAM\nabc\n\nEND_OF_STREAM\n", true, "abc\n", "its own newline kept"},
        {"Welcome!\nBEG_OF_STREAM\nabc\nEND_OF_STREAM\nbye\n", true, "abc", "banner dropped"},
        {"BEG_OF_STREAM\nx END_OF_STREAM y\nEND_OF_STREAM\n", true, "x END_OF_STREAM y",
         "last end marker counts"},
        {"END_OF_STREAM\nBEG_OF_STREAM\n", true, "", "end before begin"},
        {"BEG_OF_STREAMEND_OF_STREAM", true, "", "no room between"},
        {"abc\n", false, "", "no markers"},
        {"BEG_OF_STREAM\nabc\n", false, "", "no end marker"},
        {"abc\nEND_OF_STREAM\n", false, "", "no begin marker"},
        {"", false, "", "nothing at all"},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.why);
        // out starts as "stale", so each case also checks that extractMarkedOutput overwrites it.
        // When the markers are missing, out must become empty.
        std::string out = "stale";
        EXPECT_EQ(c.found, extractMarkedOutput(c.raw, out));
        EXPECT_EQ(c.want, out);
    }
}

// reads lists the chunks the fake read returns, one chunk per call.
struct AnswerCase {
    std::vector<const char*> reads; // what each read returns
    FileAnswer want;
    const char* why;
};

// Only a whole line reading exactly Yes or No is an answer, even when it arrives split over
// several reads. The first such line decides, and a last line without a newline still counts.
TEST(FileAnswerTest, WholeYesOrNoLine) {
    const AnswerCase cases[] = {
        {{"Yes\n"}, ANSWER_YES, "plain yes"},
        {{"No\n"}, ANSWER_NO, "plain no"},
        {{"warning: something\nNo\n"}, ANSWER_NO, "a line before No"},
        {{"Nope, not this\n", "Yes\n"}, ANSWER_YES, "a line beginning with No is no answer"},
        {{"Y", "e", "s", "\n"}, ANSWER_YES, "answer split over reads"},
        {{"Yes"}, ANSWER_YES, "last line without line end"},
        {{}, ANSWER_NONE, "stream ends at once"},
        {{"junk\n"}, ANSWER_NONE, "no answer line"},
        {{"Yesterday\n"}, ANSWER_NONE, "not a whole line"},
        {{"Yes\ncat: x: error\n"}, ANSWER_YES, "text after the answer"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.why);
        size_t next = 0;
        std::string seen;
        // The fake read copies at most size bytes of the next chunk. After the last chunk it
        // returns 0, which ends the stream.
        auto read = [&](char* buffer, unsigned long size) -> long {
            if (next == c.reads.size())
                return 0;
            const char* chunk = c.reads[next++];
            size_t n = std::min<size_t>(strlen(chunk), size);
            memcpy(buffer, chunk, n);
            return static_cast<long>(n);
        };
        EXPECT_EQ(c.want, readFileAnswer(read, seen));
    }
}

// A host that floods the error stream around its answer: a whole answer line still counts,
// nothing else does, and what is kept of the stream stays small however much arrives.
TEST(FileAnswerTest, AFloodAroundTheAnswerIsReadNotKept) {
    // A single line of 1048576 bytes, far more than one read returns.
    const std::string megabyte(1 << 20, 'x');
    const struct {
        std::string stream;
        FileAnswer want;
        const char* why;
    } cases[] = {
        {megabyte + "\nYes\n", ANSWER_YES, "a long line before the answer"},
        {"Yes" + megabyte + "\nNo\n", ANSWER_NO, "an answer that goes on is no answer"},
        {megabyte + "\nYes", ANSWER_YES, "a last answer without line end"},
        {std::string("Yes\0\n", 5), ANSWER_NONE, "a NUL byte after Yes"},
        {std::string("No\0", 3), ANSWER_NONE, "a NUL byte after a last No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        size_t at = 0;
        // The reader serves the stream in whatever sizes are asked for. Once at reaches the end, n
        // is 0 and the stream ends.
        auto read = [&](char* buffer, unsigned long size) -> long {
            size_t n = std::min<size_t>(c.stream.size() - at, size);
            memcpy(buffer, c.stream.data() + at, n);
            at += n;
            return static_cast<long>(n);
        };
        std::string seen;
        EXPECT_EQ(c.want, readFileAnswer(read, seen));
        // seen must hold exactly the first bytes that arrived, up to kSeenKept of them. If the
        // reader stopped early (at < kSeenKept), seen holds everything that was read.
        EXPECT_EQ(c.stream.substr(0, std::min(kSeenKept, at)), seen);
    }
}

} // namespace
