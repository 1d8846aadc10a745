// refusedOutsideValues: locations and host names that could change generated shell text.
#include <gtest/gtest.h>

#include <string>

#include "install/Args.h"
#include "install/InstallType.h"
#include "install/OutsideValues.h"

namespace {

std::string joined(const Array<Str>& messages) {
    std::string all;
    for (int i = 0; i < messages.length(); i++)
        all += std::string(messages[i].chars()) + "\n";
    return all;
}

TEST(OutsideValuesTest, AcceptableValuesGiveNoMessage) {
    InstallType(Str("OvBIN")).setPath("/usr/local/kestal/bin!");
    argInfo.host = "server-1.example";
    argInfo.hosts.put("client_2");
    EXPECT_EQ("", joined(refusedOutsideValues()));
    argInfo.hosts = Array<Str>();
    argInfo.host = "";
}

TEST(OutsideValuesTest, NamesEveryRefusedValue) {
    InstallType(Str("OvLIB")).setPath("/usr/lib;reboot");
    argInfo.host = "server`id`";
    argInfo.hosts.put("ok-host");
    argInfo.hosts.put("bad host");
    std::string all = joined(refusedOutsideValues());
    EXPECT_NE(std::string::npos, all.find("`/usr/lib;reboot' as the location of OvLIB:")) << all;
    EXPECT_NE(std::string::npos, all.find("`server`id`' as the server host name:")) << all;
    EXPECT_NE(std::string::npos, all.find("`bad host' as a host name:")) << all;
    EXPECT_EQ(std::string::npos, all.find("ok-host")) << all;
    argInfo.hosts = Array<Str>();
    argInfo.host = "";
}

// The media path reaches the hosts' commands through @CDROM@; an empty host name leaves the
// media unreached, so no host is contacted here.
TEST(OutsideValuesTest, RefusesAMediaPathThatWouldChangeShellCommands) {
    argInfo.media.reset(Str(), Str("/cdrom/$(reboot)"), Str(), nullptr, PHASE_NONE);
    std::string all = joined(refusedOutsideValues());
    EXPECT_NE(std::string::npos, all.find("`/cdrom/$(reboot)' as the media path:")) << all;
    argInfo.media.reset(Str(), Str("/cdrom/sample"), Str(), nullptr, PHASE_NONE);
    all = joined(refusedOutsideValues());
    EXPECT_EQ(std::string::npos, all.find("media")) << all;
    argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
}

} // namespace
