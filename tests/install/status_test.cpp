// Tests of the status channel.
#include "foundation/Message.h"
#include "foundation/Str.h"
#include "install/DebugLog.h"
#include "install/InstallCatalogMessage.h"
#include "install/Status.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Texts handed to recordingCallback, in the order of the calls.
std::vector<std::string> received;
// Points at the fixture's debug log while a fixture test runs, so the callback can see what was
// logged before it was called; when null, the callback records an empty string.
std::stringstream* currentLog = nullptr;
std::vector<std::string> logWhenCalled;

// Records each text with a snapshot of the log taken at call time, and returns 7 so a test can
// check that status() passes the callback's result back.
int recordingCallback(const char* text) {
    received.push_back(text);
    logWhenCalled.push_back(currentLog ? currentLog->str() : "");
    return 7;
}

// Captures the debug log and puts the channel's settings back afterwards.
class StatusTest : public testing::Test {
protected:
    // Routes the debug log into log, installs the default callback and sends its output to shown;
    // the previous buffer, callback and stream are kept so TearDown puts them back.
    void SetUp() override {
        previousLog = dbFile.attach(log.rdbuf());
        currentLog = &log;
        received.clear();
        logWhenCalled.clear();
        previousCallback = set_status_callback(default_status_callback);
        previousStream = set_status_stream(&shown);
    }
    void TearDown() override {
        set_status_stream(previousStream);
        set_status_callback(previousCallback);
        currentLog = nullptr;
        dbFile.attach(previousLog);
    }

    // Receives what dbFile writes while its buffer is attached.
    std::stringstream log;
    std::ostringstream shown;
    std::streambuf* previousLog = nullptr;
    StatusCallback previousCallback = nullptr;
    std::ostream* previousStream = nullptr;
};

} // namespace

// Each text is wrapped as "[" text "]\n", even when it is empty or holds newlines: "done\n" is
// logged as "[done\n]\n".
TEST_F(StatusTest, DebugLogBracketsTheTextUnchangedOnALineOfItsOwn) {
    struct Case {
        const char* text;
        const char* logged;
    } cases[] = {
        {"", "[]\n"},
        {".", "[.]\n"},
        {"done\n", "[done\n]\n"},
        {"\nCompleted.", "[\nCompleted.]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both streams persist across the loop, so each case clears them before comparing.
        log.str("");
        shown.str("");
        status(c.text);
        EXPECT_EQ(log.str(), c.logged);
        EXPECT_EQ(shown.str(), c.text) << "the default callback adds nothing";
    }
}

TEST_F(StatusTest, CallbackGetsTheSameTextAfterTheLogLineAndItsResultIsReturned) {
    set_status_callback(recordingCallback);
    EXPECT_EQ(status(">"), 7);
    EXPECT_EQ(status("Distributing x\n "), 7);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], ">");
    EXPECT_EQ(received[1], "Distributing x\n ");
    EXPECT_EQ(logWhenCalled[0], "[>]\n") << "the log line is written before the callback runs";
    EXPECT_EQ(shown.str(), "") << "the default callback is replaced";
}

TEST_F(StatusTest, SetCallbackReturnsThePreviousOneForRestoring) {
    StatusCallback before = set_status_callback(recordingCallback);
    EXPECT_EQ(before, &default_status_callback);
    EXPECT_EQ(set_status_callback(before), &recordingCallback);
    status("back");
    EXPECT_EQ(shown.str(), "back");
    EXPECT_TRUE(received.empty());
}

// With a null stream, and again with a null callback, status() returns 0, yet both texts still
// reach the debug log.
TEST_F(StatusTest, NullStreamOrNullCallbackLeavesOnlyTheDebugLog) {
    EXPECT_EQ(set_status_stream(nullptr), &shown);
    EXPECT_EQ(status("quiet"), 0);
    EXPECT_EQ(shown.str(), "");
    set_status_callback(nullptr);
    EXPECT_EQ(status("skipped"), 0);
    EXPECT_EQ(log.str(), "[quiet]\n[skipped]\n");
}

// An empty Message never reaches the callback and logs only "Bad null Message!\n", without a
// bracketed line.
TEST_F(StatusTest, StatusMessageSendsTheBoundTextAndRefusesAnEmptyMessage) {
    set_status_callback(recordingCallback);
    statusMessage(Message());
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(log.str(), "Bad null Message!\n");
    // Clears the log so that only the second message's line is compared.
    log.str("");
    statusMessage(installOpsMessage(8, Any(Str("hosta"))));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "Inspecting node hosta...\n");
    EXPECT_EQ(log.str(), "[Inspecting node hosta...\n]\n");
}

// Runs without the fixture, so the channel keeps the settings the fixture restores, and the
// default callback writes the text to standard error unchanged.
TEST(StatusDefaultsTest, DefaultCallbackWritesToStandardError) {
    testing::internal::CaptureStderr();
    status("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
}
