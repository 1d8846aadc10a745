// Tests of the installer's message catalogs and how their texts bind.
#include "install/InstallCatalog.h"
#include "platform/Exceptions.h"
#include "platform/Memory.h"
#include "platform/Messages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds a message from entry number of catalog, with entry 0 as the catalog name and the items as
// its string list, binds it to text and returns a copy. The bound text is freed with mg_free and
// the message destroyed before returning, so the caller owns only the std::string.
std::string bindList(const char* const* catalog, long number, std::vector<const char*> items) {
    KRX_Types_StringList list;
    seq_init(&list);
    for (const char* item : items)
        seq_add(&list, &item, sizeof item);
    KRX_Types_XOpenMessage* message =
        krx_msg_new(catalog[0], catalog[number], number, TC_KRX_Types_StringList, &list);
    seq_free_buffer(&list);
    char* text = krx_msg_bind(message, nullptr, nullptr);
    std::string bound = text;
    mg_free(text);
    krx_msg_destroy(message);
    return bound;
}

} // namespace

TEST(CatalogTest, EntryZeroIsTheCatalogName) {
    EXPECT_STREQ(InstallCatalog[0], "InstallCatalog");
    EXPECT_STREQ(InstallOpsCatalog[0], "InstallOpsCatalog");
    // Pins both array lengths, so adding or removing an entry in either catalog fails here even
    // when every text still binds.
    EXPECT_EQ(sizeof InstallCatalog / sizeof InstallCatalog[0], 169u);
    EXPECT_EQ(sizeof InstallOpsCatalog / sizeof InstallOpsCatalog[0], 22u);
}

TEST(CatalogTest, ExactlyTheMessagesInUseHaveTexts) {
    const std::set<int> install = {92,  93,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104,
                                   105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
                                   118, 126, 127, 136, 149, 152, 153, 154, 155, 156, 157, 158,
                                   159, 160, 161, 162, 163, 164, 165, 166, 167, 168};
    const std::set<int> ops = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
    // Entry 0 is the name and is checked apart, so the loop starts at 1. Every entry must be
    // non-null, and an entry's text is non-empty exactly when its number is in the set above.
    for (int n = 1; n < kInstallCatalogEntries; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(InstallCatalog[n], nullptr);
        EXPECT_EQ(InstallCatalog[n][0] != '\0', install.count(n) == 1);
    }
    for (int n = 1; n < kInstallOpsCatalogEntries; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(InstallOpsCatalog[n], nullptr);
        EXPECT_EQ(InstallOpsCatalog[n][0] != '\0', ops.count(n) == 1);
    }
}

// Each text is compared byte for byte, with its leading blanks, line ends and spelling as they
// stand, so any change to the wording of a catalog entry fails here.
TEST(CatalogTest, TextsKeepTheirOwnSpellingAndLineEnds) {
    struct Case {
        const char* got;
        const char* want;
    } cases[] = {
        {InstallCatalog[109], "  The %1$s can not be shared from %2$s because each host must have "
                              "it's own unique copy."},
        {InstallCatalog[114], "  The transfer will be attempted anyway, but there is is not "
                              "enough disk space for the %1$s portion on %2$s:%3$s."},
        {InstallCatalog[136],
         "\n Fatal error: something went wrong copying the distrubution binary\n (%1$s)\n it "
         "doesn't exist, or is not executable.\n Aborting the distribution of this portion.\n\n"},
        {InstallCatalog[105], "  The following directories do not exist:\n   (select ``create "
                              "if missing'' option to override)\n%0$I{    %1$s}{\n}"},
        {InstallCatalog[96], "  Error: The entered path `%1$s' for %2$s does not start with an "
                             "'/'.  You must use absolute path names."},
        {InstallOpsCatalog[2], "\nThere are no file operations to execute.  To proceed with "
                               "installation \nobject registration, select continue."},
        {InstallOpsCatalog[8], "Inspecting node %1$s...\n"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.want);
}

// %1$s takes the first item and %2$s the second, whatever order they appear in. The bound result
// ends with a newline that the catalog text does not have.
TEST(CatalogTest, Message96NamesPathThenLabel) {
    EXPECT_EQ(bindList(InstallCatalog, 96, {"usr/kestal/bin", "Binaries"}),
              "  Error: The entered path `usr/kestal/bin' for Binaries does not start with an "
              "'/'.  You must use absolute path names.\n");
}

// In %0$I{    %1$s}{\n}, the first braces are repeated for each item of the list and the second
// are put between repetitions. The three paths therefore come out as three lines indented by four
// blanks, and the final newline is added by the binding.
TEST(CatalogTest, Message105ListsEveryDirectoryOnItsOwnLine) {
    EXPECT_EQ(bindList(InstallCatalog, 105, {"/opt/kestal/bin", "/opt/kestal/lib", "/var/db"}),
              "  The following directories do not exist:\n"
              "   (select ``create if missing'' option to override)\n"
              "    /opt/kestal/bin\n"
              "    /opt/kestal/lib\n"
              "    /var/db\n");
}

// The exception carries the catalog name, number 149 and its text, followed by the two arguments
// "/cdrom" and "KRX". These bind into the path "/cdrom/KRX.IND", and here the bound text has no
// trailing newline, unlike bindList's result.
TEST(CatalogTest, Message149ThroughTheEntryNotFoundException) {
    krx_exception* exception = _create_SysAdminException_ExEntryNotFound(
        "Exception:UserException", InstallCatalog[0], 149, InstallCatalog[149], 0, &emptyContext,
        "/cdrom", "KRX");
    char* text = real_ex_msg_bind(TC_krx_exception, exception, nullptr, nullptr);
    EXPECT_STREQ(text, "Could not find a valid installation index file (/cdrom/KRX.IND).  Please "
                       "check to see that the media directory and index file name are set "
                       "correctly.");
    mg_free(text);
    krx_exception_free(exception);
}
