// private_tmp_test.cpp: the fresh /tmp that the whole-program tests give their namespace keeps
// the checkout and the build tree reachable, also when they lie on a mount of their own below
// the machine's /tmp.
#include "PrivateTmp.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using privatetmp::quoted;

// Runs script with /bin/sh inside a private mount namespace, its descriptor 3 open on answer
// (opened outside, so that no mount made inside hides it); its exit status, or -1.
int inPrivateNamespace(const std::string& script, const std::string& answer = "/dev/null") {
    int status = std::system(("unshare -m --propagation private /bin/sh -c " + quoted(script) +
                              " >/dev/null 2>&1 3>" + quoted(answer))
                                 .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PrivateTmpTest, TreesBelowTmpStayReachable) {
    REQUIRE_PREREQUISITE(geteuid() == 0 ? "" : "root, for a private mount namespace");
    REQUIRE_PREREQUISITE(inPrivateNamespace("true") == 0 ? "" : "unshare -m");
    char pattern[] = "/tmp/svrinst-private-tmp-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string base = pattern;
    // The answer goes out through a descriptor opened before the namespace is made: the build
    // tree, which holds the file, may itself lie below the /tmp that the namespace replaces.
    char answerPattern[] = SVRINST_BINARY_DIR "/private-tmp-test-XXXXXX";
    int answerFd = mkstemp(answerPattern);
    ASSERT_GE(answerFd, 0);
    close(answerFd);
    const std::string answer = answerPattern;

    struct Case {
        const char* name;
        std::string setup; // shell run in the namespace before the fresh /tmp
        std::string tree;  // bound back in
    } cases[] = {
        {"a plain directory below /tmp", "mkdir -p " + quoted(base + "/plain/tree"),
         base + "/plain/tree"},
        {"a tree on a tmpfs of its own below /tmp",
         "mkdir -p " + quoted(base + "/own") + " && mount -t tmpfs tmpfs " + quoted(base + "/own") +
             " && mkdir " + quoted(base + "/own/tree"),
         base + "/own/tree"},
        {"a tree with a mount below it",
         "mkdir -p " + quoted(base + "/nested/tree/sub") + " && mount -t tmpfs tmpfs " +
             quoted(base + "/nested/tree/sub"),
         base + "/nested/tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string probe = c.tree + (c.setup.find("/sub") != std::string::npos ? "/sub" : "");
        std::string script = c.setup + " || exit 98\n" + "echo kept > " + quoted(probe + "/file") +
                             " || exit 98\n" + privatetmp::freshTmpScript({c.tree}) +
                             "[ \"$(ls -A /tmp)\" = " + quoted(base.substr(5)) + " ] || exit 97\n" +
                             "cat " + quoted(probe + "/file") + " >&3\n";
        EXPECT_EQ(inPrivateNamespace(script, answer), 0);
        EXPECT_EQ(slurp(answer), "kept\n");
        std::ofstream(answer, std::ios::trunc).close();
    }
    unlink(answer.c_str());
    // The namespaces and their mounts are gone: only the empty directories are left.
    EXPECT_EQ(std::system(("rm -rf " + quoted(base)).c_str()), 0);
}

} // namespace
