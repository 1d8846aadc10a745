// tests/install/UntrustedLocations.h: locations that another local user (nobody) prepared
// before root scouts them, and locations that root made, for the scouting tests on this machine
// and on a test host.
//
// Everything lies below a base directory of the test's own: "tmp" stands in for /tmp (mode
// 1777), and nobody's steps run there with setpriv before the scout. The scout is expected to
// refuse every location whose path another user could change, and a location that every user
// may write itself (sticky or not), and to write nothing there, while root's links, a directory
// that root and a group may write (Debian's /usr/local is root:staff 2775) and root's own
// directory in the sticky "tmp" keep working.
#ifndef TESTS_INSTALL_UNTRUSTEDLOCATIONS_H
#define TESTS_INSTALL_UNTRUSTEDLOCATIONS_H

#include <gtest/gtest.h>

#include "../TestEnvironment.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace untrusted {

// What this machine lacks to act as another user: "" when nothing.
inline std::string missing() {
    if (geteuid() != 0)
        return "root privileges (the steps of another user run through setpriv)";
    if (access("/usr/bin/setpriv", X_OK) != 0)
        return "/usr/bin/setpriv";
    return "";
}

// What this machine lacks to give the directory dir an access control list: "" when nothing.
inline std::string aclMissing(const std::string& dir) {
    if (access("/usr/bin/setfacl", X_OK) != 0 || access("/usr/bin/getfacl", X_OK) != 0)
        return "setfacl and getfacl (Debian package acl)";
    std::string quoted = "'" + dir + "'";
    if (std::system(("setfacl -m u:nobody:r " + quoted + " && setfacl -b " + quoted).c_str()) != 0)
        return "access control lists on the file system of " + dir;
    return "";
}

// Runs the rest of a command line as nobody, with nobody's group and no other group.
inline const char* asNobody() {
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
}

// A shell script that lays the locations out below the base "$B", as root and then as nobody.
// Exits non-zero when a step fails.
inline std::string prepareScript(const std::string& base) {
    return "set -e\nB='" + base + "'\n" +
           "chmod 755 \"$B\"\n"
           "mkdir -m 1777 \"$B/tmp\"\n"
           "mkdir -p \"$B/data/opt\" \"$B/other\" \"$B/tmp/kr\"\n"
           "mkdir -m 2775 \"$B/staff\"\n"
           "chgrp staff \"$B/staff\"\n"
           "mkdir -m 0777 \"$B/ww\"\n"
           "echo secret > \"$B/rootonly\"\n"
           "chmod 600 \"$B/rootonly\"\n"
           "ln -s \"$B/data/opt\" \"$B/opt\"\n"
           "ln -s data/opt \"$B/ropt\"\n"
           "ln -s ../tmp/kd \"$B/data/tokd\"\n"
           "ln -s \"$B/tmp/nl\" \"$B/via\"\n"
           "ln -s loop \"$B/loop\"\n"
           "mkdir \"$B/racing\"\n"
           "printf '#!/bin/sh\\ncase \"$*\" in *%s/tmp/race*) " +
           asNobody() +
           "mkdir %s/tmp/race 2>/dev/null;; esac\\nexec /bin/mkdir \"$@\"\\n' \"$B\" \"$B\" "
           "> \"$B/racing/mkdir\"\n"
           "chmod 755 \"$B/racing/mkdir\"\n" +
           asNobody() +
           "sh -c '\n"
           "set -e\n"
           "mkdir -p \"$0/tmp/ka/bin/bin\"\n"
           "printf \"#!/bin/sh\\ntouch $0/canary\\n\" > \"$0/tmp/ka/bin/bin/sed\"\n"
           "chmod 755 \"$0/tmp/ka/bin/bin/sed\"\n"
           "mkdir -p \"$0/tmp/kb/db\"\n"
           "ln -s \"$0/rootonly\" \"$0/tmp/kb/db/registry\"\n"
           "ln -s \"$0/other\" \"$0/tmp/kc\"\n"
           "mkdir \"$0/tmp/kd\"\n"
           "ln -s \"$0/data\" \"$0/tmp/nl\"\n"
           "' \"$B\"\n";
}

// A defaultPath under which nobody makes a location's missing parent "race" below base just
// before root's mkdir there runs (the mkdir that prepareScript puts in "racing"): what another
// user can do between the scout's look at a missing directory and its mkdir.
inline std::string racingPath(const std::string& base) {
    return "PATH=\"" + base + "/racing:/bin:/usr/bin:$PATH\"; umask 022";
}

struct Case {
    const char* type;
    const char* location; // below the base
    const char* add;      // architecture part, or ""
    const char* reason;   // the scout's reason, or "" for a location that is claimed
    const char* blamed;   // below the base: the component to blame, or where the claim lands
};

inline const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // (a) nobody made the location's parent and a "sed" where the registration looks.
        {"KA", "tmp/ka/bin", "", "OWNER=65534", "tmp/ka"},
        // (b) nobody's link in place of the registry file.
        {"KB", "tmp/kb/db", "", "OWNER=65534", "tmp/kb"},
        // (c) nobody's link in place of the whole location.
        {"KC", "tmp/kc", "", "LINK", "tmp/kc"},
        // root's link, relative, to nobody's directory.
        {"KD", "data/tokd/x", "", "OWNER=65534", "tmp/kd"},
        // root's link to nobody's link in the sticky directory.
        {"NL", "via/x", "", "LINK", "tmp/nl"},
        // the architecture part is nobody's directory.
        {"AP", "tmp", "kd", "OWNER=65534", "tmp/kd"},
        {"WW", "ww/k", "", "WRITABLE", "ww"},
        // the sticky "tmp" itself, which every user may write, as the location.
        {"SH", "tmp", "", "SHARED", "tmp"},
        {"LOOP", "loop/x", "", "UNREADABLE", "loop"},
        // nobody makes the missing parent while the scout is at work.
        {"RACE", "tmp/race/bin", "", "OWNER=65534", "tmp/race"},
        // What keeps working: root's links, a group-writable directory, root's own directory
        // in the sticky one, and one that the scout makes there.
        {"OPT", "opt/kestal", "linux", "", "data/opt/kestal/linux"},
        {"ROPT", "ropt/k", "", "", "data/opt/k"},
        {"STAFF", "staff/k", "", "", "staff/k"},
        {"KR", "tmp/kr", "", "", "tmp/kr"},
        {"KN", "tmp/kn/bin", "", "", "tmp/kn/bin"},
        // Empty and "." components, and ".." after root's link, as the kernel takes them.
        {"DOTS", "staff//./k2", "", "", "staff/k2"},
        {"UP", "ropt/../opt/k3", "", "", "data/opt/k3"},
    };
    return table;
}

// The reply lines expected from scouting every case below base for host self, CREATED lines
// left out, "DF" standing for the disk record of the claim before it.
inline std::vector<std::string> expectedReply(const std::string& base, const std::string& self) {
    std::vector<std::string> lines;
    for (const Case& c : cases()) {
        if (*c.reason) {
            lines.push_back(std::string("UNSAFE:") + c.type + ":" + c.reason + ":" + base + "/" +
                            c.blamed);
        } else {
            lines.push_back("GETFROM:" + self + ":" + c.type);
            lines.push_back("DF_DATA#" + base + "/" + c.blamed + "#");
        }
    }
    return lines;
}

// Compares the scout's reply lines (CREATED lines left out) with expectedReply(): the disk
// record's line need only begin with what is expected.
inline void expectReply(const std::vector<std::string>& want, const std::vector<std::string>& got,
                        const std::string& log) {
    ASSERT_EQ(want.size(), got.size()) << log;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i].rfind("DF_DATA#", 0) == 0)
            EXPECT_EQ(0u, got[i].find(want[i])) << got[i];
        else
            EXPECT_EQ(want[i], got[i]);
    }
}

// A command that lists what lies in the places nobody prepared, and whether nobody's program
// ran; run after the scout, its output must be unsafeLeftAlone().
inline std::string unsafeListing(const std::string& base) {
    return "cd '" + base +
           "' && ls -A other tmp/ka/bin tmp/kb/db tmp/kd tmp/race && cat rootonly && "
           "{ test -e canary || echo no canary; }";
}
// The "LEFT:" lines of the scout's reply: none, for root makes a directory only in a parent
// that has just passed the walk, and nobody's "race" is not root's.
inline std::vector<std::string> expectedLeft(const std::string&) {
    return {};
}

inline const char* unsafeLeftAlone() {
    // Root makes nothing in nobody's "race": the scout refuses the location before it writes
    // anything there.
    return "other:\n\ntmp/ka/bin:\nbin\n\ntmp/kb/db:\nregistry\n\ntmp/kd:\n\ntmp/race:\n"
           "secret\nno canary\n";
}

} // namespace untrusted

// Skips the test when this machine cannot act as another user, or fails it under CI=true.
#define UNTRUSTED_REQUIRE() REQUIRE_PREREQUISITE(untrusted::missing())

#endif
