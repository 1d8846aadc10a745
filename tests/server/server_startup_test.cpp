// server_startup_test.cpp: start-up in process: the argument state it builds over the
// sample media and the snapshot it takes.
#include "ArgVector.h"
#include "install/Args.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "server/SavedArgs.h"
#include "server/ServerStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// Together with the next assertion, keeps InstallArgs from being copied or assigned; the messages
// give the reasons.
static_assert(!std::is_copy_constructible<InstallArgs>::value,
              "copying the argument state reaches the media host again");
static_assert(!std::is_copy_assignable<InstallArgs>::value,
              "only the snapshot copies the whole argument state");

std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

TEST(ServerStartupTest, SnapshotHoldsItsOwnMediaHost) {
    std::string sample = std::string(SVRINST_SOURCE_DIR) + "/media/sample";
    std::string linuxCfg = std::string(SVRINST_SOURCE_DIR) + "/config/linux.cfg";
    std::vector<std::string> args = {
        "svrinst_gui", "-Z", linuxCfg, "-c", sample, "@RP@=rootpw", "BIN=/srv/kestal/bin"};
    ArgVector argv(args);

    int count = -1;
    // Builds the item vector over the sample media, and is expected to also set argInfo and take
    // the snapshot in savedArgInfo.
    char** items = prepareServerInstall(argv.count(), argv.argv(), &count);
    // ASSERT, because the next line reads items[count], which must be the terminating null of a
    // 12-entry vector.
    ASSERT_EQ(count, 12);
    EXPECT_EQ(items[count], nullptr);
    EXPECT_EQ(argInfo.phase, PHASE_SERVER);
    EXPECT_EQ(argInfo.extraValue, 5);

    EXPECT_EQ(savedArgInfo.phase, PHASE_SERVER);
    EXPECT_EQ(str(savedArgInfo.rootPassword), "rootpw");
    EXPECT_TRUE(savedArgInfo.platformIndex.IsValid());
    EXPECT_EQ(str(savedArgInfo.platformIndex.catalog()), str(argInfo.platformIndex.catalog()));
    EXPECT_EQ(str(savedArgInfo.config.dump()), str(argInfo.config.dump()));
    ASSERT_TRUE(argInfo.media.hasHostObject());
    ASSERT_TRUE(savedArgInfo.media.hasHostObject());
    // The snapshot has its own media host object, not a pointer shared with argInfo, while the
    // name, configuration and catalog match.
    EXPECT_NE(savedArgInfo.media.hostObject(), argInfo.media.hostObject());
    EXPECT_EQ(str(savedArgInfo.media.name()), str(argInfo.media.name()));
    EXPECT_EQ(str(savedArgInfo.media.hostObject()->type), "linux-x86_64");
}

} // namespace
