// Tests of the per-host failure list, the catalog messages it holds, and the
// invalid-index exception.
#include "foundation/Any.h"
#include "foundation/Str.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/InstallCatalog.h"
#include "install/InstallCatalogMessage.h"
#include "platform/Exceptions.h"
#include "platform/Memory.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Builds a string list for the messages that take several strings or a list as their argument.
Array<Str> strs(std::initializer_list<const char*> texts) {
    Array<Str> list;
    for (const char* text : texts)
        list.put(text);
    return list;
}

// bound_msg fills the catalog text with the message's arguments; the tests compare that final
// text.
std::string textOf(const Message& message) {
    return message.bound_msg().chars();
}

// Captures the debug log for the test's life.
class HostFailuresTest : public testing::Test {
protected:
    // attach returns the buffer it replaces; TearDown puts it back, so the debug log goes to this
    // test's stream only while the test runs.
    void SetUp() override { previous = dbFile.attach(log.rdbuf()); }
    void TearDown() override { dbFile.attach(previous); }

    std::string written(const HostFailures& list) {
        std::ostringstream out;
        list.logReasons(out);
        return out.str();
    }

    std::stringstream log;
    std::streambuf* previous = nullptr;
    // gtest builds a new fixture for each test, so every test starts with an empty list.
    HostFailures failures;
};

} // namespace

TEST(CatalogMessageTest, BindingMessagesWithTheirArguments) {
    // Message 96 places two strings, 105 writes each list item on its own line, and 95 takes no
    // argument; installOpsMessage reads a second catalog.
    EXPECT_EQ(textOf(installMessage(96, Any(strs({"opt/bin", "Binaries"})))),
              "  Error: The entered path `opt/bin' for Binaries does not start with an '/'.  You "
              "must use absolute path names.\n");
    EXPECT_EQ(textOf(installMessage(105, Any(strs({"/a", "/b/c", "/d"})))),
              "  The following directories do not exist:\n"
              "   (select ``create if missing'' option to override)\n"
              "    /a\n    /b/c\n    /d\n");
    EXPECT_EQ(textOf(installMessage(95)), "  The type of this machine could not be classified as "
                                          "a supported architecture.\n");
    EXPECT_EQ(textOf(installOpsMessage(8, Any(Str("hosta")))), "Inspecting node hosta...\n");
    Message message = installMessage(101, Any(Str("Too many open files")));
    // Each entry keeps the catalog name and number it was made from, not only its text.
    const KRX_Types_MessageEntry& entry = message.krx_msg()->entries()[0];
    EXPECT_STREQ(entry.catalog, "InstallCatalog");
    EXPECT_EQ(entry.number, 101);
}

TEST(CatalogMessageDeathTest, NumberWithoutTextIsAProgrammingError) {
    // A number with no text in the catalog ends the process with a message naming the catalog and
    // the number.
    EXPECT_DEATH(installMessage(94), "InstallCatalog: no message 94");
    EXPECT_DEATH(installOpsMessage(22), "InstallOpsCatalog: no message 22");
}

TEST_F(HostFailuresTest, NoFailuresGiveAnEmptyMessageAndABareLineEnd) {
    // message() hands the caller a new Message to delete; with nothing recorded it is empty and
    // logReasons writes only a line end.
    Message* message = failures.message();
    EXPECT_TRUE(message->empty());
    delete message;
    EXPECT_EQ(written(failures), "\n");
    EXPECT_EQ(failures.host_msg("hosta"), nullptr);
}

TEST_F(HostFailuresTest, TwoFailuresForOneHostMakeOneEntryInOrder) {
    // Failures of one host go under a single " Host" heading in the order they were added;
    // logReasons puts a title line above and a blank line below.
    failures.addFailure("hosta", installMessage(95));
    failures.addFailure("hosta", installMessage(107, Any(Str("/usr"))));
    ASSERT_EQ(failures.failures.length(), 1);
    EXPECT_EQ(textOf(failures.failures[0].msg),
              " Host hosta:\n"
              "  The type of this machine could not be classified as a supported architecture.\n"
              "  The path `/usr' is read only.\n");
    EXPECT_EQ(written(failures),
              "The following problems were encountered:\n"
              " Host hosta:\n"
              "  The type of this machine could not be classified as a supported architecture.\n"
              "  The path `/usr' is read only.\n"
              "\n");
}

// A warning is listed like a failure, in its place, but only a failure leaves something out;
// emptying the list forgets both.
TEST_F(HostFailuresTest, WarningsAreListedButLeaveNothingOut) {
    // leaveOut() turns true only once some failure is recorded, whatever the order of warnings and
    // failures for the host; assigning an empty array forgets both kinds.
    Array<Str> where = strs({"Binaries", "hosta", "/opt"});
    failures.addWarning("hosta", installMessage(114, Any(where)));
    EXPECT_FALSE(failures.leaveOut());
    failures.addFailure("hostb", installMessage(107, Any(Str("/usr"))));
    failures.addWarning("hostb", installMessage(114, Any(where)));
    EXPECT_TRUE(failures.leaveOut());
    EXPECT_EQ(written(failures),
              "The following problems were encountered:\n"
              " Host hosta:\n"
              "  The transfer will be attempted anyway, but there is is not enough disk space for "
              "the Binaries portion on hosta:/opt.\n"
              " Host hostb:\n"
              "  The path `/usr' is read only.\n"
              "  The transfer will be attempted anyway, but there is is not enough disk space for "
              "the Binaries portion on hosta:/opt.\n"
              "\n");
    failures.failures = Array<HostFailure>();
    EXPECT_FALSE(failures.leaveOut());
    failures.addWarning("hostb", installMessage(114, Any(where)));
    failures.addFailure("hostb", installMessage(107, Any(Str("/usr"))));
    EXPECT_TRUE(failures.leaveOut()) << "a failure after a warning of the same host";
}

TEST_F(HostFailuresTest, HostNamesCompareExactlyAndEntriesKeepFirstFailureOrder) {
    // Host names match only when equal, so "hostb" and "hostb.example.org" get separate entries;
    // entries keep the order of each host's first failure.
    failures.addFailure("hostb", installMessage(97));
    failures.addFailure("hosta", installMessage(98));
    failures.addFailure("hostb.example.org", installMessage(99));
    failures.addFailure("hosta", installMessage(100));
    ASSERT_EQ(failures.failures.length(), 3);
    EXPECT_EQ(failures.failures[0].host, Str("hostb"));
    EXPECT_EQ(failures.failures[1].host, Str("hosta"));
    EXPECT_EQ(failures.failures[2].host, Str("hostb.example.org"));
    // Three entries: the host heading plus hosta's two messages.
    EXPECT_EQ(failures.failures[1].msg.krx_msg()->_length, 3u);
    EXPECT_EQ(written(failures), "The following problems were encountered:\n"
                                 " Host hostb:\n"
                                 "  Trusted host access failed: Could not look up shell/tcp "
                                 "service with getservent.\n"
                                 " Host hosta:\n"
                                 "  Root access failed: Could not look up exec/tcp service with "
                                 "getservent.\n"
                                 "  Root access from KZN server denied: check host name, "
                                 "password, etc.\n"
                                 " Host hostb.example.org:\n"
                                 "  Trusted host access from KZN server denied: check host "
                                 "name, /.rhosts, etc.\n"
                                 "\n");
}

TEST_F(HostFailuresTest, ListMessageFirstStillOpensWithHostLineAndCanBeExtended) {
    failures.addFailure("hosta", installMessage(105, Any(strs({"/opt/a"}))));
    // host_msg returns the held message itself, so changes through it show up in later output.
    KRX_Types_XOpenMessage* held = failures.host_msg("hosta");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->_length, 2u);
    // The heading is always entry 93, even when the first message added takes a list.
    EXPECT_EQ(held->entries()[0].number, 93);
    KRX_Types_MessageEntry& dirs = held->entries()[1];
    ASSERT_EQ(dirs.number, 105);
    // The list holds pointers to strings, so the copy made by mg_strdup is added by its pointer's
    // address and size.
    char* added = mg_strdup("/opt/b");
    seq_add(static_cast<KRX_Types_StringList*>(dirs.argument._value), &added, sizeof added);
    EXPECT_EQ(textOf(failures.failures[0].msg),
              " Host hosta:\n"
              "  The following directories do not exist:\n"
              "   (select ``create if missing'' option to override)\n"
              "    /opt/a\n    /opt/b\n");
}

TEST_F(HostFailuresTest, EachFailureIsLoggedWithItsText) {
    // Each addFailure logs the host and the bound text; the bound text starts with two spaces,
    // hence three after the colon.
    failures.addFailure("hosta", installMessage(106, Any(Str("/x"))));
    // The bound text ends with its own line end: no empty line follows.
    EXPECT_EQ(log.str(), "Adding Failure for host hosta:   The filesystem behind `/x' could not be "
                         "determined.\n");
    // Clears the captured log so the next check sees only the next line.
    log.str("");
    failures.addFailure("hosta", Message()); // no text: the line still ends
    EXPECT_EQ(log.str(), "Adding Failure for host hosta: \n");
}

TEST_F(HostFailuresTest, FailuresAreCopiesOfTheCallersMessages) {
    Message mine = installMessage(115, Any(Str("setup")));
    failures.addFailure("hosta", mine);
    // addFailure keeps its own copy: the length stays 2 (heading and message 115) though the
    // caller's message grew.
    mine.add_msg(installMessage(95));
    EXPECT_EQ(failures.failures[0].msg.krx_msg()->_length, 2u);
    // Copying the list copies its messages, so the copy still has hosta after the original is
    // emptied.
    HostFailures copy = failures;
    failures.failures = Array<HostFailure>(); // the clean-up empties the list this way
    EXPECT_EQ(failures.host_msg("hosta"), nullptr);
    EXPECT_NE(copy.host_msg("hosta"), nullptr);
}

TEST_F(HostFailuresTest, InvalidIndexRaisesEntryNotFoundWithMessage149) {
    // run() returns 1 when the lambda raised; handle() matches the exception by its own class and
    // by each base class above it.
    TryFrame frame;
    ASSERT_EQ(frame.run([] { throwNoIND("/cdrom", "SERVER"); }), 1);
    EXPECT_TRUE(frame.handle("Exception"));
    EXPECT_TRUE(frame.handle("SysAdminException::ExNotFound"));
    EXPECT_TRUE(frame.handle("SysAdminException::ExEntryNotFound"));
    const krx_exception* exception = frame.exception();
    EXPECT_STREQ(exception->catalog, "InstallCatalog");
    EXPECT_EQ(exception->number, 149);
    // The bound text is built from the media directory and the index name plus ".IND"; the
    // returned string is released with mg_free.
    char* text = real_ex_msg_bind(eh_curtype(), eh_current_exception(), nullptr, nullptr);
    EXPECT_STREQ(text, "Could not find a valid installation index file (/cdrom/SERVER.IND).  "
                       "Please check to see that the media directory and index file name are "
                       "set correctly.");
    mg_free(text);
    // Raising the exception also writes a line naming the index to the debug log.
    EXPECT_EQ(log.str(), "the passed index file SERVER is invalid.\n");
}

TEST(ThrowNoINDDeathTest, WithoutFrameTheRunEndsWithTheMessage) {
    // With no frame to catch it, the run prints the message and exits with code 1.
    EXPECT_EXIT(throwNoIND("/mnt/media", "KRX"), testing::ExitedWithCode(1),
                "^Could not find a valid installation index file \\(/mnt/media/KRX.IND\\)");
}
