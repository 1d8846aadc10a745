// test_hosts_test.cpp: the test hosts of scripts/testhosts as the remote tests rely on them:
// each host's private directory is its own (this machine and the other hosts do not see what
// is written there), the rest of the file system is shared, and the helpers that reach a host's
// files through rsh carry the bytes both ways.
#include "TestHosts.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool existsHere(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string q(const std::string& word) {
    Str quoted = shellQuote(Str(word.c_str()));
    return std::string(quoted.chars(), static_cast<size_t>(quoted.length()));
}

TEST(TestHostsTest, PrivateDirectoryIsEachHostsOwn) {
    TESTHOSTS_REQUIRE();
    const testhosts::Settings& hosts = testhosts::settings();
    ASSERT_GE(hosts.names.size(), 2u);
    ASSERT_EQ("/srv", hosts.privateDir);
    const std::string& a = hosts.names[0];
    const std::string& b = hosts.names[1];
    std::string file = hosts.privateDir + "/probe-" + std::to_string(getpid());

    ASSERT_TRUE(testhosts::onHost(a, "echo only on a >" + q(file)).ok);
    testhosts::HostRun onA = testhosts::readOnHost(a, file);
    EXPECT_TRUE(onA.ok);
    EXPECT_EQ("only on a\n", onA.out);
    EXPECT_FALSE(existsHere(file)) << "this machine sees a host's private file";
    EXPECT_FALSE(testhosts::readOnHost(b, file).ok) << "another host sees it";
    EXPECT_FALSE(testhosts::readOnHost(hosts.hosts[0], file + ".none").ok) << "a missing file";
}

TEST(TestHostsTest, OtherDirectoriesAreShared) {
    TESTHOSTS_REQUIRE();
    char templ[] = "/tmp/testhosts-shared.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    std::string dir = templ;
    for (const std::string& host : testhosts::settings().names) {
        SCOPED_TRACE(host);
        ASSERT_TRUE(testhosts::onHost(host, "echo " + host + " >" + q(dir + "/" + host)).ok);
        EXPECT_TRUE(existsHere(dir + "/" + host));
    }
    EXPECT_EQ(0, system(("rm -rf " + q(dir)).c_str()));
}

TEST(TestHostsTest, CopyToHostCarriesTheTreeThroughTheHost) {
    TESTHOSTS_REQUIRE();
    const testhosts::Settings& hosts = testhosts::settings();
    char templ[] = "/tmp/testhosts-copy.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    std::string dir = templ;
    ASSERT_EQ(0, system(("mkdir -p " + q(dir + "/sub") + " && printf 'a\\0b\\377' >" +
                         q(dir + "/sub/bytes"))
                            .c_str()));
    std::string there = hosts.privateDir + "/copy";
    ASSERT_TRUE(testhosts::copyToHost(hosts.names[1], dir, there));
    testhosts::HostRun back = testhosts::readOnHost(hosts.names[1], there + "/sub/bytes");
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(std::string("a\0b\377", 4), back.out);
    EXPECT_FALSE(testhosts::readOnHost(hosts.names[0], there + "/sub/bytes").ok);
    EXPECT_EQ(0, system(("rm -rf " + q(dir)).c_str()));
}

} // namespace

TESTHOSTS_MAIN()
