// Tests of the poll() loop that feeds and drains a local command, and of the input feeds.
#include "install/CommandExecutionFeeds.h"
#include "install/CommandExecutionPump.h"
#include "install/CommandStarterLocal.h"
#include "install/KeptOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    std::string out, err, log;
};

// A local command started for a test.
struct Started {
    CommandDescriptors fds;
    pid_t child = 0;
    bool ok = false;
};

class CommandPumpTest : public ::testing::Test {
protected:
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }

    // Starts command as the pump's callers do; ok tells whether it started.
    static Started start(const char* command) {
        Started started;
        int error = 0;
        started.ok = spawnLocalShell(command, started.fds, started.child, error) == SPAWN_OK;
        return started;
    }

    Result run(const char* command, InputFeed& feed, CommandPump* pump = nullptr) {
        Started started = start(command);
        EXPECT_TRUE(started.ok);
        Result r;
        std::ostringstream log;
        CommandPump own(log);
        KeptOutput out, err;
        (pump ? *pump : own).run(started.fds, feed, out, err);
        EXPECT_NE(-1, reapChild(started.child));
        r.out = out.text();
        r.err = err.text();
        r.log = log.str();
        return r;
    }
};

TEST_F(CommandPumpTest, CollectsOutputAndErrorSeparately) {
    EmptyFeed none;
    Result r = run("printf abc; printf err >&2", none);
    EXPECT_EQ("abc", r.out);
    EXPECT_EQ("err", r.err);
    EXPECT_NE(std::string::npos, r.log.find("stdout read 3 bytes."));
    EXPECT_NE(std::string::npos, r.log.find("0 byte read of stdout"));
    EXPECT_NE(std::string::npos, r.log.find("0 byte read of stderr"));
}

TEST_F(CommandPumpTest, EmptyInputIsEndOfInputAtOnce) {
    std::ostringstream log;
    StringFeed feed("", 0, log);
    Result r = run("wc -c", feed);
    EXPECT_EQ("0", r.out.substr(r.out.find_first_not_of(' '), 1));
    EXPECT_EQ(std::string::npos, log.str().find("sent"));
}

// A command that echoes a large input while it also writes a large error text: feeding all of
// the input first, or draining one stream before the other, would hang here.
TEST_F(CommandPumpTest, LargeInputOutputAndErrorDoNotHang) {
    std::string input(200 * 1024, 'i');
    for (size_t i = 0; i < input.size(); i += 100)
        input[i] = '\n';
    std::ostringstream log;
    StringFeed feed(input.data(), input.size(), log);
    Result r =
        run("cat; head -c 204800 /dev/zero | tr '\\0' e >&2; head -c 204800 /dev/zero", feed);
    EXPECT_EQ(input.size() + 204800, r.out.size());
    EXPECT_EQ(input, r.out.substr(0, input.size()));
    EXPECT_EQ(std::string(204800, 'e'), r.err);
    EXPECT_NE(std::string::npos, log.str().find("sent 204800 bytes to command"));
}

// Output and error each several times what is kept: both ends of each arrive, the middle is
// counted, and what is held stays within the limit whatever the command writes.
TEST_F(CommandPumpTest, LongOutputAndErrorAreKeptAtBothEnds) {
    const size_t limit = 64 * 1024;
    // 1 MB of each, numbered lines of 10 bytes ("o000000\n" ... ), so every position is known.
    Started started = start("awk 'BEGIN { for (i = 0; i < 100000; i++) { printf \"o%08d\\n\", "
                            "i; printf \"e%08d\\n\", i > \"/dev/stderr\" } }'");
    ASSERT_TRUE(started.ok);
    std::ostringstream log;
    EmptyFeed none;
    KeptOutput out(limit), err(limit);
    CommandPump(log).run(started.fds, none, out, err);
    reapChild(started.child);
    for (KeptOutput* kept : {&out, &err}) {
        char mark = kept == &out ? 'o' : 'e';
        SCOPED_TRACE(mark);
        std::string all;
        char line[16];
        for (int i = 0; i < 100000; ++i) {
            snprintf(line, sizeof line, "%c%08d\n", mark, i);
            all += line;
        }
        EXPECT_TRUE(kept->cut());
        EXPECT_EQ(all.size(), kept->total());
        EXPECT_EQ(all.substr(0, limit / 2) + "\n[... " + std::to_string(all.size() - limit) +
                      " bytes left out here ...]\n" + all.substr(all.size() - limit / 2),
                  kept->text());
    }
}

// The pump's trace of a command that reads many times is kept in the log as a command's output
// is kept: its first and last 16 KiB, with KeptOutput's note on what was left out between; a
// short trace is whole.
TEST_F(CommandPumpTest, TheTraceIsKeptAsOutputIsAtBothEndsWithOneNote) {
    const size_t half = 16 * 1024;
    EmptyFeed none;
    Result shortRun = run("echo hi", none);
    EXPECT_EQ(std::string::npos, shortRun.log.find(KeptOutput::kNoteOpening)) << shortRun.log;
    EXPECT_NE(std::string::npos, shortRun.log.find("0 byte read of stdout")) << shortRun.log;

    // Some 6000 reads of at most 16 KiB: far more trace than is kept.
    Result r = run("head -c 50000000 /dev/zero; head -c 50000000 /dev/zero >&2", none);
    const std::string& log = r.log;
    ASSERT_GT(log.size(), half);
    size_t at = log.find(KeptOutput::kNoteOpening, half - 1);
    ASSERT_EQ(half, at) << log.substr(0, 200);
    unsigned long long leftOut = 0;
    bool more = false;
    size_t after = KeptOutput::noteAt(log, at, leftOut, more);
    ASSERT_NE(std::string::npos, after) << log.substr(at, 80);
    EXPECT_FALSE(more);
    EXPECT_GT(leftOut, 0u);
    EXPECT_EQ(half, log.size() - after) << "the last 16 KiB";
    EXPECT_EQ(std::string::npos, log.find(KeptOutput::kNoteOpening, after));
    EXPECT_EQ(0u, log.find("stdout read ")) << log.substr(0, 200);
    EXPECT_NE(std::string::npos, log.find("0 byte read of stdout", after));
    EXPECT_NE(std::string::npos, log.find("0 byte read of stderr", after));
}

TEST_F(CommandPumpTest, InterleavedOutputAndErrorBothArrive) {
    EmptyFeed none;
    Result r =
        run("i=0; while [ $i -lt 2000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done", none);
    EXPECT_EQ(2000u, static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')));
    EXPECT_EQ(2000u, static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n')));
    EXPECT_EQ("err1999\n", r.err.substr(r.err.size() - 8));
}

TEST_F(CommandPumpTest, CommandThatIgnoresItsInputGivesShortWrite) {
    std::string input(1024 * 1024, 'x');
    std::ostringstream log;
    StringFeed feed(input.data(), input.size(), log);
    Result r = run("exec 0<&-; echo done", feed);
    EXPECT_EQ("done\n", r.out);
    EXPECT_NE(std::string::npos, log.str().find("short write to remote command!"));
}

TEST_F(CommandPumpTest, ShellThatCannotRunGivesEndOfFile) {
    // "exec" of a missing program: the shell ends, nothing on stdout.
    EmptyFeed none;
    Result r = run("exec /nonexistent/program", none);
    EXPECT_EQ("", r.out);
}

TEST_F(CommandPumpTest, PolledModeTicksAboutOnceASecondOfTheClock) {
    std::ostringstream log;
    CommandPump pump(log);
    EmptyFeed none;
    Started started = start("exec sleep 600");
    ASSERT_TRUE(started.ok);
    // A quarter second of the fake clock per reading, one reading at the start and one after
    // each pass that leaves the command running; the command ends at the 12th reading, so the
    // count of passes does not depend on how fast this machine is.
    int readings = 0, ticks = 0;
    pump.setClock([&] {
        if (++readings == 12)
            kill(started.child, SIGKILL);
        return readings * 0.25;
    });
    pump.setPolled(true, [&] { ++ticks; });
    int passes = 0;
    pump.setPassHook([&] { ++passes; });
    KeptOutput out, err;
    pump.run(started.fds, none, out, err);
    reapChild(started.child);
    ASSERT_GE(readings, 12);
    // One tick per second of the clock, that is per four passes, never one per pass.
    EXPECT_EQ((readings - 1) / 4, ticks);
    // The hand-over point after every pass that leaves the command running.
    EXPECT_EQ(readings - 1, passes);
}

TEST_F(CommandPumpTest, IdleTimeoutAbandonsACommandThatNeitherReadsNorWrites) {
    for (bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "polled" : "waiting");
        std::ostringstream log;
        CommandPump pump(log);
        EmptyFeed none;
        Started started = start("exec sleep 600");
        ASSERT_TRUE(started.ok);
        // Half a second of the fake clock per reading: the command goes silent at once.
        double now = 0;
        pump.setClock([&] { return now += 0.5; });
        pump.setPolled(polled, nullptr);
        pump.setIdleTimeout(2);
        KeptOutput out, err;
        pump.run(started.fds, none, out, err);
        EXPECT_TRUE(pump.timedOut());
        EXPECT_NE(std::string::npos, log.str().find("the command is abandoned"));
        EXPECT_EQ(-1, fcntl(started.fds.out, F_GETFD)) << "its descriptors are closed";
        kill(started.child, SIGKILL);
        reapChild(started.child);
    }
}

// The text kept of a stream fed in pieces of a given size, against its whole.
struct KeptCase {
    size_t limit, length, piece;
    const char* why;
};

TEST(KeptOutputTest, WholeUpToTheLimitElseBothEndsAndTheCountLeftOut) {
    const KeptCase cases[] = {
        {10, 0, 1, "nothing arrived"},
        {10, 10, 1, "the last length kept whole, byte by byte"},
        {10, 10, 10, "the last length kept whole, at once"},
        {10, 11, 1, "the first length cut: one byte left out"},
        {10, 11, 11, "the first length cut, at once"},
        {10, 1000, 3, "many times the limit in small pieces"},
        {10, 1000, 7, "pieces that straddle the end of the head"},
        {10, 1000, 999, "one piece larger than the tail, then one byte"},
        {11, 1000, 4, "an odd limit: the tail is the larger half"},
        {1, 5, 1, "a limit below 2 keeps a byte of each end"},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::string whole;
        for (size_t i = 0; i < c.length; ++i)
            whole += static_cast<char>('a' + i % 23);
        KeptOutput kept(c.limit);
        for (size_t at = 0; at < whole.size(); at += c.piece)
            kept.append(whole.data() + at, std::min(c.piece, whole.size() - at));
        size_t limit = std::max<size_t>(c.limit, 2);
        EXPECT_EQ(whole.size(), kept.total());
        EXPECT_EQ(whole.size() > limit, kept.cut());
        if (whole.size() <= limit) {
            EXPECT_EQ(whole, kept.text());
            continue;
        }
        size_t head = limit / 2, tail = limit - head;
        EXPECT_EQ(whole.substr(0, head) + "\n[... " + std::to_string(whole.size() - limit) +
                      " bytes left out here ...]\n" + whole.substr(whole.size() - tail),
                  kept.text());
    }
}

struct StreamMarksCase {
    long chunks;
    int marksShown; // count of ">" texts
    const char* why;
};

class StreamFeedMarksTest : public ::testing::TestWithParam<StreamMarksCase> {};

TEST_P(StreamFeedMarksTest, OneMarkPer31Chunks) {
    const StreamMarksCase& c = GetParam();
    FILE* file = tmpfile();
    ASSERT_NE(nullptr, file);
    std::string block(StreamFeed::kChunkSize, 'z');
    for (long i = 0; i < c.chunks; ++i)
        fwrite(block.data(), 1, block.size(), file);
    rewind(file);
    std::vector<std::string> shown;
    std::ostringstream log;
    int explained = 0;
    StreamFeed feed(
        file, log, [&](const char* t) { shown.push_back(t); }, &explained);
    const char* data;
    long got = 0;
    while (feed.nextChunk(data) > 0)
        ++got;
    feed.report();
    fclose(file);
    EXPECT_EQ(c.chunks, got);
    EXPECT_EQ(c.marksShown, std::count(shown.begin(), shown.end(), ">")) << c.why;
    EXPECT_EQ(".", shown.back());
    EXPECT_NE(std::string::npos, log.str().find("...sent " + std::to_string(c.chunks * 16384) +
                                                " bytes to remote command"));
}

INSTANTIATE_TEST_SUITE_P(Chunks, StreamFeedMarksTest,
                         ::testing::Values(StreamMarksCase{30, 0, "below one mark"},
                                           StreamMarksCase{31, 1, "exactly one mark"},
                                           StreamMarksCase{62, 2, "two marks"}),
                         [](const ::testing::TestParamInfo<StreamMarksCase>& info) {
                             return std::to_string(info.param.chunks) + "Chunks";
                         });

TEST(ProgressMarksTest, ExplanationOnceAndEvery51stMarkLabelled) {
    std::vector<std::string> shown;
    int explained = 0;
    ProgressMarks first([&](const char* t) { shown.push_back(t); }, &explained);
    for (int i = 0; i < 101; ++i)
        first.mark();
    ProgressMarks second([&](const char* t) { shown.push_back(t); }, &explained);
    second.mark();
    ASSERT_EQ(1 + 101 + 1u, shown.size());
    EXPECT_EQ(kProgressExplanation, shown[0]);
    EXPECT_EQ(">", shown[1]);
    EXPECT_EQ(">", shown[50]);
    EXPECT_EQ("(25Mb)\n >", shown[51]);
    EXPECT_EQ(">", shown[52]);
    EXPECT_EQ("(25Mb)\n >", shown[101]);
    EXPECT_EQ(">", shown[102]) << "a new transfer starts its own count, no new explanation";
}

// What the status transcript keeps in a row: every mark shown, and nothing else.
TEST(ProgressMarksTest, EveryMarkShownIsRecognisedAsOne) {
    std::vector<std::string> shown;
    int explained = 0;
    ProgressMarks marks([&](const char* t) { shown.push_back(t); }, &explained);
    for (int i = 0; i < 60; ++i)
        marks.mark();
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_TRUE(isProgressMark(shown[i].c_str())) << i;
    for (const char* other :
         std::vector<const char*>{kProgressExplanation, ".", ">>", " >", "(25Mb)", "", nullptr})
        EXPECT_FALSE(isProgressMark(other)) << (other ? other : "(null)");
}

TEST(RemoteFeedTest, MarkBeforeThe32ndFullChunkAndChunksReleased) {
    std::vector<std::string> shown;
    std::ostringstream log;
    int explained = 0, handed = 0, released = 0, marksBeforeChunk32 = -1;
    RemoteFeed feed(
        [&](char*& chunk) {
            if (handed == 40)
                return 0;
            ++handed;
            chunk = static_cast<char*>(malloc(16384));
            return 16384;
        },
        [&](char* chunk) {
            ++released;
            free(chunk);
        },
        log, [&](const char* t) { shown.push_back(t); }, &explained);
    const char* data;
    while (feed.nextChunk(data) > 0) {
        if (handed == 31)
            marksBeforeChunk32 = static_cast<int>(std::count(shown.begin(), shown.end(), ">"));
        if (handed == 32) {
            EXPECT_EQ(1, std::count(shown.begin(), shown.end(), ">"));
        }
    }
    feed.report();
    EXPECT_EQ(0, marksBeforeChunk32);
    EXPECT_EQ(40, released);
    EXPECT_NE(std::string::npos, log.str().find("...remote sent 655360 bytes to remote command"));
}

} // namespace
