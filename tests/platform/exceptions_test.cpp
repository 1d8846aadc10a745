// Tests of runtime exceptions and exception frames.
#include "platform/Exceptions.h"
#include "platform/Memory.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Type chain of the exception: names joined by single colons, where "SysAdminException::ExInvalid"
// with its double colon counts as one name.
const char* const kEntryNotFound =
    "Exception:UserException:SysAdminException::ExException:SysAdminException::ExInvalid:"
    "SysAdminException::ExNotFound:SysAdminException::ExEntryNotFound";
// Positional placeholders %7$s and %8$s pick the media and index arguments of entryNotFound:
// "/mnt/cd" and "SERVER" give "(/mnt/cd/SERVER.IND)".
const char* const kText149 = "Could not find a valid installation index file (%7$s/%8$s.IND).  "
                             "Please check to see that the media directory and index file name "
                             "are set correctly.";

// Builds the exception from the chain and text above; media and index are the last two arguments
// and fill the placeholders, defaulting to "/cdrom" and "KRX".
krx_exception* entryNotFound(const char* media = "/cdrom", const char* index = "KRX") {
    return _create_SysAdminException_ExEntryNotFound(kEntryNotFound, "InstallCatalog", 149,
                                                     kText149, 1000, &emptyContext, media, index);
}

// An exception with only a chain and a text, for tests that check type matching and the message
// but need no placeholders.
krx_exception* plainException(const char* chain, const char* text) {
    return krx_exception_new(chain, "Test", 1, text, 0, &emptyContext, nullptr, 0);
}

// Copies the bound message and then releases it with mg_free; a null result becomes "<null>", so a
// failed binding shows up in the comparison instead of as a crash.
std::string take(char* text) {
    std::string copy = text ? text : "<null>";
    mg_free(text);
    return copy;
}

// Counts destructions so a test can see that unwinding ran them.
struct Witness {
    int* destroyed;
    ~Witness() { ++*destroyed; }
};

} // namespace

// krx_exception_is_a matches one whole element of the chain: a bare prefix of a scoped name, two
// elements joined by a colon, and the empty string all fail.
TEST(ExceptionTypeTest, ChainSplitsAtSingleColons) {
    krx_exception* exception = entryNotFound();
    struct Case {
        const char* name;
        bool want;
    } cases[] = {
        {"Exception", true},
        {"UserException", true},
        {"SysAdminException::ExInvalid", true},
        {"SysAdminException::ExEntryNotFound", true},
        {"SysAdminException", false}, // only the scoped names are types
        {"ExInvalid", false},
        {"Exception:UserException", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(krx_exception_is_a(exception, c.name), c.want);
    }
    krx_exception_free(exception);
}

TEST(ExceptionTest, Message149ShowsMediaAndIndex) {
    krx_exception* exception = entryNotFound("/mnt/cd", "SERVER");
    EXPECT_EQ(take(real_ex_msg_bind(TC_krx_exception, exception, nullptr, nullptr)),
              "Could not find a valid installation index file (/mnt/cd/SERVER.IND).  Please "
              "check to see that the media directory and index file name are set correctly.");
    krx_exception_free(exception);
}

// A body that throws nothing makes run return 0; the frame then holds no exception, handle matches
// nothing, and again does nothing.
TEST(TryFrameTest, BodyWithoutExceptionReturnsZero) {
    TryFrame frame;
    int ran = 0;
    EXPECT_EQ(frame.run([&] { ++ran; }), 0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(frame.exception(), nullptr);
    EXPECT_FALSE(frame.handle("Exception"));
    frame.again(); // nothing held: nothing happens
}

// Throwing through an inner frame makes the outer run return 1, runs both Witness destructors, and
// sets the current memory back to the outer frame's; handle accepts any name in the chain, and the
// eh_current accessors then show the caught exception.
TEST(TryFrameTest, HandleCatchesAndUnwindingRunsDestructorsAndFreesFrameMemory) {
    int destroyed = 0;
    TryFrame frame;
    int reached = frame.run([&] {
        Witness outer{&destroyed};
        TryFrame inner;
        ml_malloc(eh_ml_current(), 256); // freed when inner closes during unwinding
        Witness innerWitness{&destroyed};
        eh_throw(entryNotFound());
    });
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(eh_ml_current(), frame.memory()) << "the inner frame closed";
    ASSERT_TRUE(frame.handle("Exception"));
    EXPECT_TRUE(frame.handle("SysAdminException::ExEntryNotFound"));
    EXPECT_FALSE(frame.handle("SysAdminException::ExUnknown"));
    EXPECT_EQ(eh_curtype(), TC_krx_exception);
    EXPECT_EQ(eh_current_exception(), frame.exception());
    any asAny = ex_to_any(eh_current_type(), eh_current_exception());
    EXPECT_EQ(asAny._value, frame.exception());
    EXPECT_NE(take(real_ex_msg_bind(eh_curtype(), eh_current_exception(), nullptr, nullptr))
                  .find("(/cdrom/KRX.IND)"),
              std::string::npos);
}

// A name made of two chain elements does not match, so innerHandled stays false and again passes
// the exception to the outer frame without returning.
TEST(TryFrameTest, AgainPassesToEnclosingFrameOnly) {
    TryFrame outer;
    bool innerHandled = false;
    bool afterAgain = false;
    int reached = outer.run([&] {
        TryFrame inner;
        if (inner.run([] { eh_throw(plainException("Exception:Other", "other")); })) {
            innerHandled = inner.handle("Exception:Wanted") || inner.handle("Wanted");
            if (!innerHandled)
                inner.again();
            afterAgain = true;
        }
    });
    EXPECT_EQ(reached, 1);
    EXPECT_FALSE(innerHandled);
    EXPECT_FALSE(afterAgain) << "again does not return when it passes an exception on";
    // The outer frame holds the same exception that inner passed on, as its message "other" shows.
    EXPECT_TRUE(outer.handle("Other"));
    EXPECT_EQ(take(real_ex_msg_bind(eh_curtype(), eh_current_exception(), nullptr, nullptr)),
              "other");
}

TEST(TryFrameTest, FrameOpenOutsideRunDoesNotCatch) {
    // A frame that is open but not running its body passes a throw to the
    // frame whose body is running.
    TryFrame outer;
    int reached = outer.run([] {
        TryFrame notRunning;
        eh_throw(plainException("Exception", "x"));
    });
    EXPECT_EQ(reached, 1);
    EXPECT_NE(outer.exception(), nullptr);
}

// A second caught exception replaces the first held by the same frame, so only the second chain
// matches.
TEST(TryFrameTest, SecondCatchReplacesTheFirst) {
    TryFrame frame;
    EXPECT_EQ(frame.run([] { eh_throw(plainException("Exception:First", "1")); }), 1);
    EXPECT_EQ(frame.run([] { eh_throw(plainException("Exception:Second", "2")); }), 1);
    EXPECT_TRUE(frame.handle("Second"));
    EXPECT_FALSE(frame.handle("First"));
}

// A throw from handling code, after inner's run has returned, is caught by the outer frame, and
// the current memory is the outer frame's again.
TEST(TryFrameTest, HandlerMayThrowAgainIntoOuterFrame) {
    TryFrame outer;
    EXPECT_EQ(outer.run([] {
        TryFrame inner;
        if (inner.run([] { eh_throw(plainException("Exception", "first")); }))
            eh_throw(plainException("Exception:Replacement", "second"));
    }),
              1);
    EXPECT_TRUE(outer.handle("Replacement"));
    EXPECT_EQ(eh_ml_current(), outer.memory());
}

// With no frame open, the process exits with status 1 and the bound message appears on stderr; the
// parentheses are escaped because the expected text is a regular expression.
TEST(TryFrameDeathTest, ThrowWithoutFrameEndsWithStatusOneAndBoundMessage) {
    EXPECT_EXIT(eh_throw(entryNotFound("/media", "BAD")), testing::ExitedWithCode(1),
                "Could not find a valid installation index file \\(/media/BAD.IND\\)");
}

// An outermost frame has no enclosing frame to pass to, so again ends the process with status 1
// and the exception's message.
TEST(TryFrameDeathTest, AgainFromOutermostFrameEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            TryFrame frame;
            if (frame.run([] { eh_throw(plainException("Exception", "passed on")); }))
                frame.again();
        },
        testing::ExitedWithCode(1), "passed on");
}

TEST(TryFrameDeathTest, ThrowAfterBodyEndedIsUncaught) {
    // The frame is still open, but its body has returned: nothing catches.
    EXPECT_EXIT(
        {
            TryFrame frame;
            frame.run([] {});
            eh_throw(plainException("Exception", "late"));
        },
        testing::ExitedWithCode(1), "late");
}
