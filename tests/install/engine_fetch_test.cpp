// engine_fetch_test.cpp: which bundles lie on a media host that is another machine, and the
// command and answer that check the engine there before it is read. The fetch itself runs
// against real test hosts in file_pack_push_remote_test.
#include "install/EngineFetch.h"

#include "install/HostIdentity.h"

#include "HostTestFixture.h"

#include <string>

namespace {

std::string str(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

using EngineFetchTest = HostTest;

TEST_F(EngineFetchTest, SizeCommandQuotesThePath) {
    EXPECT_EQ("P='/m/it'\\''s/install_bundle/bin/a/fpdrive';if [ -f \"$P\" ] && [ -x \"$P\" ];"
              "then S=`wc -c <\"$P\"`;echo \"ENGINE_SIZE=$S\";fi",
              str(engineSizeCommand("/m/it's/install_bundle/bin/a/fpdrive")));
}

TEST_F(EngineFetchTest, SizeAnswer) {
    struct Case {
        const char* output;
        long size;
    } cases[] = {
        {"ENGINE_SIZE=123\n", 123},
        {"ENGINE_SIZE=   123\n", 123}, // wc pads on some systems
        {"motd line\nENGINE_SIZE=7\n", 7},
        {"ENGINE_SIZE=0\n", 0},
        {"ENGINE_SIZE=123", 123},
        {"", -1},                                      // not an executable file: nothing printed
        {"ENGINE_SIZE=\n", -1},                        // wc failed
        {"ENGINE_SIZE=12x\n", -1},                     // garbled
        {"ENGINE_SIZE=-5\n", -1},                      // no size is negative
        {"echo ENGINE_SIZE=5\n", -1},                  // not at the start of a line
        {"ENGINE_SIZE=99999999999999999999999\n", -1}, // out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(c.size, parseEngineSize(c.output));
    }
}

TEST_F(EngineFetchTest, BundleWithinTheMediaPathOfAnotherHost) {
    struct Case {
        const char* mediaHost; // "" for this machine
        const char* mediaPath;
        const char* bundle;
        bool onMedia;
    } cases[] = {
        {"far", "/m", "/m/install_bundle", true},
        {"far", "/m", "/m", true},
        {"far", "/m/", "/m/install_bundle", true},
        {"far", "/m", "/mx/install_bundle", false}, // begins with the media path's text only
        {"far", "/m", "/opt/bundle", false},
        {"far", "/m/install", "/m", false}, // above the media
        {"far", "", "/m/install_bundle", false},
        {"", "/m", "/m/install_bundle", false}, // the media is on this machine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mediaHost) + ":" + c.mediaPath + " " + c.bundle);
        Str host = *c.mediaHost ? Str(c.mediaHost) : localName();
        ASSERT_EQ(1, argInfo.media.reset(host, c.mediaPath, Str(), "linux", PHASE_SERVER));
        EXPECT_EQ(c.onMedia, bundleOnRemoteMedia(c.bundle));
    }
    argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
    EXPECT_FALSE(bundleOnRemoteMedia("/m/install_bundle")) << "no media";
}

} // namespace
