// trust_path_test.cpp: the path walk that the scout and the registration run before root
// writes into or uses a location (trust_path_function), run by the real /bin/sh on paths that
// root and another local user (nobody) laid out: what it follows, what it refuses and why. The
// scout's and the registration's own tests take one case of it each.
#include "install/ConfigData.h"
#include "install/OwnEnvironment.h"

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "HostileEnvironment.h"
#include "UntrustedLocations.h"

#include <string>

namespace {

// The tools the walk may meet in place of the machine's own, each a directory of the tree put
// first on PATH: "getent" knows three more groups (4242: tgrp, root its only member; 4243:
// tmem, nobody among its members; 4244: none); "nogetent" holds ls, id and mkdir alone, so that
// the walk reads /etc/group and /etc/passwd; "appearing" has an ls that leaves out "appear" the
// first time it is asked about it, and makes it, as if another user made it between the
// listing and the walk's test.
std::string prepareScript(const std::string& base) {
    return "set -e\nB='" + base + "'\n" +
           "chmod 755 \"$B\"\n"
           "mkdir -m 1777 \"$B/tmp\"\n"
           "mkdir \"$B/victim\" \"$B/getent\" \"$B/nogetent\" \"$B/appearing\"\n"
           "mkdir -m 2775 \"$B/grp\" \"$B/staff\" \"$B/g4242\" \"$B/g4243\" \"$B/g4244\"\n"
           "chgrp nogroup \"$B/grp\"\n"
           "chgrp staff \"$B/staff\"\n"
           "for g in 4242 4243 4244; do chgrp $g \"$B/g$g\"; mkdir \"$B/g$g/k\"; done\n"
           "mkdir \"$B/staff/k\"\n"
           "ln -s ../victim \"$B/staff/nblink\"\n"
           "chown -h nobody \"$B/staff/nblink\"\n"
           "printf '#!/bin/sh\\ncase \"$1 $2\" in\\n"
           "\"group 4242\") echo tgrp:x:4242:root;;\\n"
           "\"group 4243\") echo tmem:x:4243:root,nobody;;\\n"
           "\"group 4244\") exit 2;;\\n"
           "*) exec /usr/bin/getent \"$@\";;\\nesac\\n' > \"$B/getent/getent\"\n"
           "chmod 755 \"$B/getent/getent\"\n"
           "for p in ls id mkdir; do ln -s \"$(command -v $p)\" \"$B/nogetent/$p\"; done\n"
           "printf '#!/bin/sh\\nfor a do\\ncase \"$a\" in -*) continue;; esac\\n"
           "if [ \"$a\" = \"%s/appear\" ] && [ ! -e \"$a\" ]; then mkdir \"$a\"; continue; fi\\n"
           "/bin/ls -ldn \"$a\" 2>/dev/null\\ndone\\n' \"$B\" > \"$B/appearing/ls\"\n"
           "chmod 755 \"$B/appearing/ls\"\n" +
           untrusted::asNobody() +
           "sh -c 'mkdir -p \"$0/tmp/nb/x\" && mkfifo \"$0/tmp/fifo\" && "
           "ln -s \"$0/victim\" \"$0/grp/kestal\"' \"$B\"\n";
}

struct WalkCase {
    const char* why;
    std::string path;
    const char* tools;   // a directory of the tree put first on PATH, or ""
    std::string verdict; // the reason (empty when it passes), ':' and the component to blame
};

// The walk of path, without making anything: "$UW:$UP". With bash, the walk runs in bash in a
// locale of UTF-8 characters, where the shell counts a character of more than a byte as one.
std::string walk(const std::string& base, const WalkCase& c, bool bash = false) {
    std::string script = bash ? "case \"$BASH_VERSION\" in '') LC_ALL=C.UTF-8 exec bash \"$0\";; "
                                "esac\nset -f\n"
                              : "set -f\n";
    if (*c.tools)
        script += "PATH='" + base + "/" + c.tools + "':$PATH\n";
    script += trust_path_function;
    script += "CP='" + c.path + "';TS=;TMK=;trustPath\nprintf '%s\\n' \"$UW:$UP\"\n";
    return runShell(script).out;
}

// The tree of prepareScript, below b, and the walk's verdicts on a table of cases.
class TrustPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        UNTRUSTED_REQUIRE();
        ASSERT_EQ(0, runShell(prepareScript(b)).status);
    }

    template <size_t N> void expectVerdicts(const WalkCase (&cases)[N], bool bash = false) {
        for (const WalkCase& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (bash ? " (bash)" : ""));
            EXPECT_EQ(c.verdict + "\n", walk(b, c, bash));
        }
    }

    TempTree tree;
    const std::string b = tree.path();
};

// What the walk cannot follow is refused with the reason, and so is a directory that its group
// may write when another user than root can be in that group (as a member or by its primary
// group). A directory of a group that no other user can be in passes (Debian's /usr/local is
// root:staff 2775, staff without members), and a link in it is judged as in a sticky one.
TEST_F(TrustPathTest, RefusesWhatAnotherUserCouldChangeOrWhatItCannotFollow) {
    const WalkCase cases[] = {
        {"through /proc/self", "/proc/self/root" + b + "/tmp/nb/x", "", "TARGET:/proc/self"},
        {"through /dev/fd", "/dev/fd/../root" + b + "/tmp/nb/x", "", "TARGET:/proc/self"},
        {"below a FIFO", b + "/tmp/fifo/x", "", "KIND:" + b + "/tmp/fifo"},
        {"nobody's directory", b + "/tmp/nb/x", "", "OWNER=65534:" + b + "/tmp/nb"},
        {"nobody's primary group may write", b + "/grp/kestal", "", "GROUP=nogroup:" + b + "/grp"},
        {"a member of the group is nobody", b + "/g4243/k", "getent", "GROUP=tmem:" + b + "/g4243"},
        {"root the group's only member", b + "/g4242/k", "getent", ":" + b + "/g4242/k"},
        {"a group without an entry", b + "/g4244/k", "getent", ":" + b + "/g4244/k"},
        {"staff without members", b + "/staff/k", "", ":" + b + "/staff/k"},
        {"nobody's link where staff may write", b + "/staff/nblink/x", "",
         "LINK:" + b + "/staff/nblink"},
        {"no getent: /etc/group and /etc/passwd", b + "/grp/kestal", "nogetent",
         "GROUP=nogroup:" + b + "/grp"},
        {"no getent, staff", b + "/staff/k", "nogetent", ":" + b + "/staff/k"},
        {"there when tested, missing from its listing", b + "/appear/x", "appearing",
         "VANISHED:" + b + "/appear"},
    };
    expectVerdicts(cases);
    EXPECT_EQ("", runShell("ls -A '" + b + "/victim'").out);
}

// Names and link targets that hold a newline, at the start, in the middle and at the end: the
// walk refuses them as unreadable wherever they stand on the path, and never follows the part
// of a target before its newline. root's links lead into the sticky "tmp", where root's
// directory "good" (and "gööd") stands beside nobody's links "good<newline>X" and
// "good<newline>" to root's "victim": the kernel follows a link's whole target. A target of
// characters of more than a byte passes, in bash too.
TEST_F(TrustPathTest, RefusesANameOrALinkTargetThatHoldsANewline) {
    ASSERT_EQ(0, runShell("set -e\nB='" + b +
                          "'\n"
                          "mkdir \"$B/tmp/good\" \"$B/tmp/g\303\266\303\266d\" \"$B/n\" \"$B/l\"\n"
                          "mkdir \"$B/n/\nk\" \"$B/n/k\nk\" \"$B/n/k\n\"\n"
                          "ln -s \"\n$B/tmp/good\" \"$B/l/start\"\n"
                          "ln -s \"$B/tmp/good\nX\" \"$B/l/middle\"\n"
                          "ln -s \"$B/tmp/good\n\" \"$B/l/end\"\n"
                          "ln -s \"$B/tmp/go\nod/x\" \"$B/l/component\"\n"
                          "ln -s \"$B/tmp/g\303\266\303\266d\" \"$B/l/utf\"\n" +
                          untrusted::asNobody() + "ln -s \"$B/victim\" \"$B/tmp/good\nX\"\n" +
                          untrusted::asNobody() + "ln -s \"$B/victim\" \"$B/tmp/good\n\"\n")
                     .status);
    const WalkCase cases[] = {
        {"a name that begins with a newline", b + "/n/\nk/x", "", "UNREADABLE:" + b + "/n/\nk"},
        {"a newline in a name", b + "/n/k\nk/x", "", "UNREADABLE:" + b + "/n/k\nk"},
        {"a name that ends with a newline", b + "/n/k\n/x", "", "UNREADABLE:" + b + "/n/k\n"},
        {"the location's own name", b + "/n/k\n", "", "UNREADABLE:" + b + "/n/k\n"},
        {"a target that begins with a newline", b + "/l/start/x", "",
         "UNREADABLE:" + b + "/l/start"},
        {"a newline in a target", b + "/l/middle", "", "UNREADABLE:" + b + "/l/middle"},
        {"the same, below it", b + "/l/middle/x", "", "UNREADABLE:" + b + "/l/middle"},
        {"a target that ends with a newline", b + "/l/end", "", "UNREADABLE:" + b + "/l/end"},
        {"a newline in a component of a target", b + "/l/component", "",
         "UNREADABLE:" + b + "/l/component"},
        {"characters of two bytes", b + "/l/utf/x", "", ":" + b + "/tmp/g\303\266\303\266d/x"},
    };
    expectVerdicts(cases);
    expectVerdicts(cases, true);
    EXPECT_EQ("", runShell("ls -A '" + b + "/victim'").out);
}

// A directory whose listing marks an access control list ("+", its group bits then the list's
// mask) is judged by what the list grants after the mask, and by its defaults, which what root
// makes there inherits: refused when a user other than root may write it through a named user,
// a named group or the owning group, or where the list cannot be read, is of another kind or
// holds an entry of a kind the walk does not know; trusted as before when only root and groups
// without other users may. The group tools are those of the walk's table.
TEST_F(TrustPathTest, JudgesAnAccessControlListByWhatItGrants) {
    REQUIRE_PREREQUISITE(untrusted::aclMissing(b));
    const char* const lists[][2] = {
        {"user", "u:nobody:rwx"},
        {"mask", "u:nobody:rwx,m::r-x"},
        {"root", "u:root:rwx"},
        {"nogroup", "g:nogroup:rwx"},
        {"tmem", "g:4243:rwx"},
        {"tgrp", "g:4242:rwx"},
        {"staff", "g:staff:rwx"},
        {"owning", "g::rwx,u:root:rwx"},
        {"owningmask", "g::rwx,u:root:rwx,m::r-x"},
        {"default", "d:u:nobody:rwx"},
        {"defaultmask", "d:u:nobody:rwx,d:m::r-x"},
        {"defaultother", "d:o::rwx"},
    };
    std::string script = "set -e\nB='" + b + "'\nmkdir \"$B/acl\"\n";
    for (const auto& list : lists) {
        script += std::string("mkdir -m 755 \"$B/acl/") + list[0] + "\"\nsetfacl -m " + list[1] +
                  " \"$B/acl/" + list[0] + "\"\n";
    }
    script +=
        "chgrp nogroup \"$B/acl/owning\" \"$B/acl/owningmask\"\n"
        "mkdir \"$B/acl/staffg\"\nchgrp staff \"$B/acl/staffg\"\n"
        "chmod 2755 \"$B/acl/staffg\"\nsetfacl -m u:nobody:rwx \"$B/acl/staffg\"\n"
        "mkdir \"$B/failacl\" \"$B/baseacl\" \"$B/oddacl\"\n"
        "printf '#!/bin/sh\\necho \"getfacl: cannot\" >&2\\nexit 1\\n' > \"$B/failacl/getfacl\"\n"
        "printf '#!/bin/sh\\nprintf \"user::rwx\\\\ngroup::r-x\\\\nother::r-x\\\\n\"\\n' "
        "> \"$B/baseacl/getfacl\"\n"
        "printf '#!/bin/sh\\nprintf "
        "\"user::rwx\\\\nmask::r-x\\\\nflags:s:rwx\\\\nother::r-x\\\\n\"\\n' "
        "> \"$B/oddacl/getfacl\"\n"
        "chmod 755 \"$B/failacl/getfacl\" \"$B/baseacl/getfacl\" \"$B/oddacl/getfacl\"\n"
        "ls -ld \"$B/acl/staffg\" | grep -q '^drwxrwsr-x+ '\n";
    ASSERT_EQ(0, runShell(script).status);
    const std::string a = b + "/acl/";
    const WalkCase cases[] = {
        {"nobody may write", a + "user/k", "", "ACL=user/65534:" + a + "user"},
        {"the mask takes nobody's write away", a + "mask/k", "", ":" + a + "mask/k"},
        {"root may write", a + "root/k", "", ":" + a + "root/k"},
        {"nobody's primary group may write", a + "nogroup/k", "",
         "ACL=group/nogroup:" + a + "nogroup"},
        {"a group with nobody among its members", a + "tmem/k", "getent",
         "ACL=group/tmem:" + a + "tmem"},
        {"a group of root alone", a + "tgrp/k", "getent", ":" + a + "tgrp/k"},
        {"staff without members", a + "staff/k", "", ":" + a + "staff/k"},
        {"the owning group, nobody's", a + "owning/k", "", "ACL=group/nogroup:" + a + "owning"},
        {"the owning group, with the mask", a + "owningmask/k", "", ":" + a + "owningmask/k"},
        {"made there, nobody would write", a + "default/k", "",
         "ACL=default/user/65534:" + a + "default"},
        {"made there, the mask takes it away", a + "defaultmask/k", "", ":" + a + "defaultmask/k"},
        {"made there, every user would write", a + "defaultother/k", "",
         "ACL=default/other:" + a + "defaultother"},
        {"a group of staff, drwxrwsr-x+", a + "staffg/k", "", "ACL=user/65534:" + a + "staffg"},
        {"the list cannot be read", a + "root/k", "failacl", "ACL:" + a + "root"},
        {"nothing beyond the mode is shown", a + "root/k", "baseacl", "ACLKIND:" + a + "root"},
        {"an entry of a kind it does not know", a + "root/k", "oddacl",
         "ACLENTRY=flags/s:" + a + "root"},
    };
    expectVerdicts(cases);
}

// The walk as the scout and the registration run it, after their own environment, under dash
// and under bash as /bin/sh, with each row of hostile::rows in the environment: the verdicts
// are those without it, and nobody's getfacl (and bash's functions) never run. root's link
// "l/middle" leads to "tmp/good<newline>X" (nobody's link to root's "victim"), beside root's
// "good" and root's "good\nX" (a backslash and an n, what an escaping listing shows).
TEST_F(TrustPathTest, NoVariableOfTheEnvironmentChangesAVerdict) {
    HOSTILE_REQUIRE();
    REQUIRE_PREREQUISITE(untrusted::aclMissing(b));
    const std::string fakes = b + "/tmp/fakes", canary = b + "/canary";
    ASSERT_EQ(0, runShell("set -e\nB='" + b +
                          "'\n"
                          "mkdir \"$B/tmp/good\" \"$B/tmp/good\\\\nX\" \"$B/l\" \"$B/acl\"\n"
                          "ln -s \"$B/tmp/good\nX\" \"$B/l/middle\"\n"
                          "ln -s \"$B/tmp/good\" \"$B/l/plain\"\n"
                          "setfacl -m u:nobody:rwx \"$B/acl\"\n" +
                          untrusted::asNobody() + "ln -s \"$B/victim\" \"$B/tmp/good\nX\"\n" +
                          hostile::fakesScript(fakes, canary))
                     .status);
    struct Case {
        const char* why;
        std::string path;
        std::string verdict;
        std::string withoutGetfacl; // the verdict where the system has no getfacl
    } cases[] = {
        {"a link whose target holds a newline", b + "/l/middle/x", "UNREADABLE:" + b + "/l/middle",
         ""},
        {"root's link to root's directory", b + "/l/plain/x", ":" + b + "/tmp/good/x", ""},
        {"a list that lets nobody write", b + "/acl/k", "ACL=user/65534:" + b + "/acl",
         "ACL:" + b + "/acl"},
        {"a group that nobody is in", b + "/grp/kestal", "GROUP=nogroup:" + b + "/grp", ""},
    };
    std::string script = std::string(kOwnEnvironment) + "set -f\n" + trust_path_function;
    for (const Case& c : cases)
        script += "CP='" + c.path + "';TS=;TMK=;trustPath\nprintf '%s\\n' \"$UW:$UP\"\n";
    for (bool bash : {false, true}) {
        for (const hostile::Row& row : hostile::rows(fakes, canary)) {
            SCOPED_TRACE(std::string(bash ? "bash: " : "dash: ") + row.why);
            hostile::Run run = hostile::run(script, row, bash);
            std::string want;
            for (const Case& c : cases)
                want += (row.withoutGetfacl && !c.withoutGetfacl.empty() ? c.withoutGetfacl
                                                                         : c.verdict) +
                        "\n";
            EXPECT_EQ(want, run.out);
            EXPECT_EQ("", runShell("cat '" + canary + "' 2>/dev/null").out) << "a fake ran";
            std::remove(canary.c_str());
        }
    }
    EXPECT_EQ("", runShell("find '" + b + "/victim' '" + b + "/tmp/good\\nX' -mindepth 1").out);
}

} // namespace
