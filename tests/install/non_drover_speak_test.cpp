// Tests of NonDroverSpeak, the condensing of the file-package engine's error log.
#include "install/FilePackPush.h"
#include "install/KeptOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NonDroverSpeakTest, KeepsTheTextBeforeEachScriptAndEachScriptsErrors) {
    struct Case {
        const char *log, *want, *why;
    } cases[] = {
        {"", "", "nothing"},
        {"messages:\ntemp script: /tmp/a\ntemp script: /tmp/b\n", "", "only the preamble"},
        {"temp script: /tmp/a", "", "a preamble line without line end"},
        {"tar: some complaint\n", "", "no script block: nothing survives"},
        {"lead\nstarting script: s1\nscript stderr: [\nerr1\n]\nscript complete: s1 0\n",
         "\nlead\nerr1\n", "text in front of the script start, and the script's errors"},
        {"starting script: a\nscript stderr: [\nA\n]\nscript complete: a 1\nbetween\n"
         "starting script: b\nscript stderr: [\nB1\nB2\n]\nscript complete: b 2\n",
         "\nA\nbetween\nB1\nB2\n", "two scripts"},
        {"starting script: a\nscript stderr: [\n]\nscript complete: a 0\n", "",
         "a script without error output"},
        {"starting script: a\nscript stderr: [\npartial", "", "an unclosed block"},
        {"messages:\nstarting script: a\nscript stderr: [\nboom\n\nFATAL.\n]\n"
         "script complete: a\n",
         "\nboom\n\nFATAL.\n", "a fatal marker inside a block stays"},
        {"x\nscript stderr: [ rest of line\ne\n]\nscript complete: a\ntrailing words\n", "\ne\n",
         "a block without a script start; the rest of each marker line is dropped"},
        {"lead only\nstarting script: a\n", "\nlead only\n",
         "a script start without a block keeps the lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Str got = NonDroverSpeak(Str(c.log));
        EXPECT_EQ(c.want, std::string(got.chars(), got.length()));
    }
}

TEST(NonDroverSpeakTest, LongLogs) {
    // A verbose script: more than 64 KiB of error output survives whole.
    std::string errors;
    while (errors.size() < 70000)
        errors += "line of script error output\n";
    std::string log =
        "starting script: v\nscript stderr: [\n" + errors + "]\nscript complete: v 0\n";
    Str got = NonDroverSpeak(Str(log.data(), static_cast<int>(log.size())));
    EXPECT_EQ("\n" + errors, std::string(got.chars(), got.length()));
}

// What a post-unpack script writes when it echoes log-shaped lines of its own: many blocks that
// look like the engine's, inside the script's real block, and a later script after it.
std::string noisyLog(int blocks) {
    std::string log = "messages:\nstarting script: noisy\nscript stderr: [\n";
    for (int i = 0; i < blocks; ++i)
        log += "script stderr: [\nxx\n]\nscript complete: \n";
    return log + "]\nscript complete: noisy (exit status 0)\nstarting script: next\n"
                 "script stderr: [\nlast words\n]\nscript complete: next (exit status 0)\n";
}

TEST(NonDroverSpeakTest, ScriptOutputShapedLikeTheLogIsKeptOnceAndBounded) {
    Str small = NonDroverSpeak(Str(noisyLog(3).c_str()));
    EXPECT_EQ("\nscript stderr: [\nxx\nxx\nxx\n]\nscript complete: noisy (exit status 0)\n"
              "last words\n",
              std::string(small.chars(), small.length()))
        << "each piece once; a lead never reaches past the next error block";

    // About 4 MB of it: the result stays within the bound, with its beginning and its end.
    std::string log = noisyLog(100000);
    Str got = NonDroverSpeak(Str(log.data(), static_cast<int>(log.size())));
    std::string text(got.chars(), got.length());
    EXPECT_LE(text.size(), size_t(kShownTextLimit) + 100);
    EXPECT_EQ(0u, text.find("\nscript stderr: [\nxx\nxx\n"));
    EXPECT_NE(std::string::npos, text.find(" bytes left out here ...]\n"));
    const std::string end = "xx\n]\nscript complete: noisy (exit status 0)\nlast words\n";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(end, text.substr(text.size() - end.size()));
}

TEST(NonDroverSpeakTest, BoundedTextKeepsBothEndsAndSaysWhatItLeftOut) {
    std::string exact(kShownTextLimit, 'a');
    Str same = boundedText(Str(exact.data(), kShownTextLimit));
    EXPECT_EQ(kShownTextLimit, same.length()) << "the last length kept whole";

    std::string over = "B" + std::string(kShownTextLimit, 'm') + "E";
    Str cut = boundedText(Str(over.data(), static_cast<int>(over.size())));
    std::string text(cut.chars(), cut.length());
    EXPECT_EQ('B', text.front());
    EXPECT_EQ('E', text.back());
    EXPECT_NE(std::string::npos, text.find("\n[... 2 bytes left out here ...]\n"));
}

// A text that was cut once already (a command's output as KeptOutput keeps it) and is cut again:
// the one note left counts the bytes of both cuts, so that what is shown and the count make
// the whole stream, wherever the earlier note lies against the new cut.
TEST(NonDroverSpeakTest, BoundedTextCountsWhatAnEarlierCutLeftOut) {
    struct Case {
        const char* why;
        size_t stream; // bytes that arrived
        size_t kept;   // KeptOutput's limit
    } cases[] = {
        {"the earlier note far inside the new cut", 3 << 20, 1 << 20},
        {"the earlier note where the new cut begins", 5 << 20, kShownTextLimit + 1},
        {"the earlier note across the new cut's beginning", 5 << 20, kShownTextLimit - 1},
        {"the earlier note wholly kept", 5 << 20, kShownTextLimit - 80},
        {"not cut before", kShownTextLimit + 2, kShownTextLimit + 2},
    };
    const std::string open = "\n[... ", close = " bytes left out here ...]\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        KeptOutput kept(c.kept);
        std::string stream = "B" + std::string(c.stream - 2, 'm') + "E";
        kept.append(stream);
        std::string once = kept.text();
        Str cut = boundedText(Str(once.data(), static_cast<int>(once.size())));
        std::string text(cut.chars(), cut.length());
        EXPECT_LE(text.size(), size_t(kShownTextLimit) + 2 * (open.size() + close.size() + 20));

        // Every note out, their counts summed: with what is left, the whole stream.
        unsigned long long leftOut = 0;
        for (size_t at; (at = text.find(open)) != std::string::npos;) {
            size_t end = text.find(close, at);
            ASSERT_NE(std::string::npos, end);
            leftOut += std::stoull(text.substr(at + open.size()));
            text.erase(at, end + close.size() - at);
        }
        EXPECT_EQ('B', text.front());
        EXPECT_EQ('E', text.back());
        EXPECT_EQ(std::string::npos, text.substr(1, text.size() - 2).find_first_not_of('m'))
            << "nothing but the stream's bytes";
        EXPECT_EQ(c.stream, text.size() + leftOut);
    }
}

// Notes that a second cut leaves out, as a command or a script may write them: their counts
// are summed without wrapping. A sum that does not fit says "more than" the largest count; a
// count of 20 digits that fits is a note, one that does not is text.
TEST(NonDroverSpeakTest, BoundedTextSumsLargeCountsWithoutWrapping) {
    const std::string open = "\n[... ", close = " bytes left out here ...]\n";
    struct Case {
        const char* why;
        std::vector<std::string> counts; // of the notes, in order
        size_t before;                   // bytes of the notes in front of the cut's beginning
        const char* want;                // the count of the note left; null: the notes' own length
    } cases[] = {
        {"two of 19 nines",
         {"9999999999999999999", "9999999999999999999"},
         0,
         "more than 18446744073709551615"},
        {"a count of 20 digits", {"10000000000000000000"}, 0, "10000000000000000000"},
        {"the largest sum", {"18446744073709551614", "1"}, 0, "18446744073709551615"},
        {"one more", {"18446744073709551615", "1"}, 0, "more than 18446744073709551615"},
        {"an earlier \"more than\"", {"more than 5", "7"}, 0, "more than 12"},
        {"the longest note across the cut's beginning",
         {"more than 18446744073709551615"},
         61,
         "more than 18446744073709551615"},
        {"a count above the largest", {"18446744073709551616"}, 0, nullptr},
    };
    const size_t part = kShownTextLimit / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string notes;
        for (const std::string& count : c.counts)
            notes += open + count + close;
        // The cut leaves out what follows the notes' first `before` bytes, up to their end.
        const std::string head = "B" + std::string(part - c.before - 1, 'm');
        const std::string tail = std::string(part - 1, 'm') + "E";
        const std::string text = head + notes + tail;
        Str bounded = boundedText(Str(text.data(), static_cast<int>(text.size())));
        std::string want = c.want ? c.want : std::to_string(notes.size());
        EXPECT_EQ(head + open + want + close + tail,
                  std::string(bounded.chars(), static_cast<size_t>(bounded.length())));
    }
}

} // namespace
