// bundle_path_test.cpp: relative install bundles made absolute against the working directory
// when the media is on this machine, refused when it is on another host; the check of the
// bundle a push gets.
#include "install/Args.h"
#include "install/BundlePath.h"
#include "install/Cdrom.h"
#include "install/Configuration.h"
#include "install/HostIdentity.h"

#include "../WorkingDirectory.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

// The value of the InstallBundle entry of type in config; "-" when there is none.
std::string bundleOf(const Configuration& config, const char* type) {
    for (int i = 0; i < config.items.length(); ++i) {
        const ConfigurationItem& item = config.items[i];
        if (item.id == "InstallBundle" && item.type == type)
            return str(item.value);
    }
    return "-";
}

class BundlePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        argInfo.phase = PHASE_SERVER;
        ASSERT_TRUE(source_.entered());
    }

    WorkingDirectory source_{SVRINST_SOURCE_DIR};
    LogCapture log_;
};

TEST_F(BundlePathTest, RelativeBundlesBecomeAbsoluteWithTheMediaOnThisMachine) {
    const std::string source = SVRINST_SOURCE_DIR;
    struct Case {
        const char* type;
        const char* value;
        std::string absolute;
    } cases[] = {
        {"generic", "media/sample/install_bundle", source + "/media/sample/install_bundle"},
        {"generic", "./bundle", source + "/./bundle"},
        {"linux-x86_64", "bundles/linux", source + "/bundles/linux"},
        {"generic", "/opt/bundle", "/opt/bundle"},
        // A reference is left to its substitution (the push checks what it gives).
        {"generic", "@CDROM@/install_bundle", "@CDROM@/install_bundle"},
        {"generic", "", ""},
    };
    for (const char* media : {"", "local"}) {
        Cdrom cdrom;
        if (*media) {
            ASSERT_EQ(1,
                      cdrom.reset(localName(), Str("/cdrom"), Str(), "linux-x86_64", PHASE_SERVER));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(media) + " media, " + c.type + " " + c.value);
            Configuration config;
            config.define(c.type, "InstallBundle", c.value);
            config.define("generic", "Other", "relative/not/a/bundle");
            EXPECT_EQ("", str(makeInstallBundlesAbsolute(config, cdrom)));
            EXPECT_EQ(c.absolute, bundleOf(config, c.type));
            EXPECT_EQ("relative/not/a/bundle", str(config.translate(nullptr, "@Other@")));
        }
    }
    EXPECT_NE(std::string::npos,
              log_.text().find("Install bundle media/sample/install_bundle (generic) taken as " +
                               source + "/media/sample/install_bundle\n"))
        << log_.text();
}

TEST_F(BundlePathTest, ARelativeBundleWithTheMediaOnAnotherHostIsRefused) {
    // A loopback address that is no name of this machine; with the type given it is not
    // reached.
    Cdrom cdrom;
    ASSERT_EQ(1, cdrom.reset(Str("127.0.0.9"), Str("/cdrom"), Str(), "linux-x86_64", PHASE_SERVER));
    Configuration config;
    config.define("generic", "InstallBundle", "/opt/bundle");
    config.define("linux-x86_64", "InstallBundle", "install_bundle");
    EXPECT_EQ("Error: the install bundle `install_bundle' is a relative path and the media is on "
              "127.0.0.9; give the bundle's full path.",
              str(makeInstallBundlesAbsolute(config, cdrom)));
    EXPECT_EQ("install_bundle", bundleOf(config, "linux-x86_64")) << "left as it was";

    Configuration absolute;
    absolute.define("generic", "InstallBundle", "@CDROM@/install_bundle");
    EXPECT_EQ("", str(makeInstallBundlesAbsolute(absolute, cdrom)));
}

TEST_F(BundlePathTest, APushRunsNothingFromABundleThatIsNoFullPath) {
    EXPECT_EQ("", str(bundlePathRefusal(Str("/cdrom/install_bundle"))));
    EXPECT_EQ("the install bundle `install_bundle' is not a full path",
              str(bundlePathRefusal(Str("install_bundle"))));
    EXPECT_EQ("the install bundle `' is not a full path", str(bundlePathRefusal(Str(""))));
}

} // namespace
