// tests/install/RenameRace.h: another local user (nobody) racing root. A Racer runs the rename
// loop of rename_racer (or the link loop of name_planter) as nobody while a test repeats root's
// step; a PrivateTmp gives the test process an empty /tmp and /usr/local of its own, so that the
// race never touches the machine's.
//
// The attack, as tried on the README's trial: nobody owns OWN (/tmp/k2) with a "bin" inside and
// swaps it in and out of NAME (/tmp/kestal) as fast as it can, so that root finds nobody's
// directory at the location's parent name at one moment and nothing there the next. A win for
// nobody is anything of root's inside nobody's directory (ownedByRootBelow), or anything written
// through the link the racer leaves once it saw root write there.
#ifndef TESTS_INSTALL_RENAMERACE_H
#define TESTS_INSTALL_RENAMERACE_H

#include "../TestEnvironment.h"
#include "UntrustedLocations.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace race {

// The nobody of the machine, as setpriv --reuid=nobody makes it.
const uid_t kNobody = 65534;

inline std::string racerProgram() {
    return std::string(SVRINST_BINARY_DIR) + "/tests/rename_racer";
}

// name_planter.c: links planted at the fresh names that root writes through.
inline std::string planterProgram() {
    return std::string(SVRINST_BINARY_DIR) + "/tests/name_planter";
}

// What this machine lacks for the race tests with program: "" when nothing.
inline std::string missing(const std::string& program = racerProgram()) {
    std::string why = untrusted::missing();
    if (why.empty() && access(program.c_str(), X_OK) != 0)
        why = program + " (build the project first)";
    return why;
}

// The test process's own mount namespace, with empty memory file systems on /tmp (mode 1777)
// and /usr/local (root:staff, mode 2775, as Debian has it). A checkout or build tree that lies
// below /tmp is bound back in at its own path through a view of the machine's /tmp on /mnt.
// Everything is unmounted again when it goes; the process keeps its namespace, which ends with
// it.
class PrivateTmp {
public:
    PrivateTmp() {
        if (unshare(CLONE_NEWNS) != 0) {
            why_ = "cannot enter a mount namespace of its own (needs root)";
            return;
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = "cannot make the mounts private";
            return;
        }
        std::vector<std::string> trees;
        for (const char* tree : {SVRINST_SOURCE_DIR, SVRINST_BINARY_DIR}) {
            if (std::strncmp(tree, "/tmp/", 5) == 0)
                trees.push_back(tree);
        }
        if (!trees.empty() && !mountOn("/tmp", "/mnt", nullptr, MS_BIND | MS_REC, nullptr))
            return;
        const struct group* staff = getgrnam("staff");
        std::string local = "mode=2775,gid=" + std::to_string(staff ? staff->gr_gid : 0);
        if (!mountOn("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") ||
            !mountOn("tmpfs", "/usr/local", "tmpfs", 0, local.c_str()))
            return;
        for (const std::string& tree : trees) {
            for (size_t at = tree.find('/', 5); at != std::string::npos;
                 at = tree.find('/', at + 1))
                mkdir(tree.substr(0, at).c_str(), 0755);
            mkdir(tree.c_str(), 0755);
            if (!mountOn("/mnt/" + tree.substr(5), tree, nullptr, MS_BIND | MS_REC, nullptr))
                return;
        }
    }
    ~PrivateTmp() {
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
    }
    PrivateTmp(const PrivateTmp&) = delete;
    PrivateTmp& operator=(const PrivateTmp&) = delete;

    // Why it is not in place; "" when it is.
    const std::string& why() const { return why_; }

private:
    bool mountOn(const std::string& source, const std::string& target, const char* type,
                 unsigned long flags, const char* options) {
        if (mount(source.c_str(), target.c_str(), type, flags, options) != 0) {
            why_ = "cannot mount " + source + " on " + target + ": " + std::strerror(errno);
            return false;
        }
        mounted_.push_back(target);
        return true;
    }

    std::string why_;
    std::vector<std::string> mounted_;
};

// rename_racer (or another program of another user's loop, which writes "r" and a line end
// once it runs) running as nobody (setpriv), from the moment it swaps until stop().
class Racer {
public:
    // own, name, watch and, when given, the link target (see rename_racer.c).
    explicit Racer(const std::vector<std::string>& args) : Racer(racerProgram(), args) {}
    Racer(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) {
            why_ = "no pipe";
            return;
        }
        std::vector<std::string> words = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                          "--clear-groups", program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int failed = posix_spawnp(&pid_, "setpriv", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (failed != 0) {
            pid_ = 0;
            why_ = "cannot start setpriv";
        } else {
            // Its "r" once it swaps; the time limit is only a safety net.
            struct pollfd ready = {out[0], POLLIN, 0};
            char mark[2];
            if (poll(&ready, 1, 20000) != 1 || read(out[0], mark, sizeof mark) != 2)
                why_ = program + " did not start";
        }
        close(out[0]);
    }
    ~Racer() { stop(); }
    Racer(const Racer&) = delete;
    Racer& operator=(const Racer&) = delete;

    // Why it does not run; "" when it does.
    const std::string& why() const { return why_; }

    // Ends the loop; true when the racer had ended by itself, having made its link.
    bool stop() {
        if (pid_ <= 0)
            return linked_;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            linked_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        return linked_;
    }

private:
    pid_t pid_ = 0;
    bool linked_ = false;
    std::string why_;
};

// Removes what the last attempt left at each path (as root, following no link), in this
// process: an attempt starts few enough processes as it is.
inline void fresh(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        int failed = nftw(
            path.c_str(),
            [](const char* entry, const struct stat*, int kind, struct FTW*) {
                return kind == FTW_DP ? rmdir(entry) : unlink(entry);
            },
            16, FTW_DEPTH | FTW_PHYS);
        if (failed != 0)
            ADD_FAILURE() << "cannot remove " << path << ": " << std::strerror(errno);
    }
}

// Of the two names the racer swaps, the one where nobody's directory stands (not a link), or
// "" when neither.
inline std::string nobodysDirectory(const std::string& own, const std::string& name) {
    for (const std::string& path : {own, name}) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == kNobody)
            return path;
    }
    return "";
}

// Everything below dir (not dir itself, no link followed) that belongs to root.
inline std::vector<std::string> ownedByRootBelow(const std::string& dir) {
    static std::vector<std::string>* found = nullptr;
    std::vector<std::string> list;
    if (dir.empty())
        return list;
    found = &list;
    nftw(
        dir.c_str(),
        [](const char* path, const struct stat* st, int, struct FTW* ftw) {
            if (ftw->level > 0 && st->st_uid == 0)
                found->push_back(path);
            return 0;
        },
        16, FTW_PHYS);
    found = nullptr;
    return list;
}

// Makes dir holding an ls that shows every directory whose listed name ends in one of names
// as drwxr-xr-x, whatever its mode: a listing that does not tell who may write (as an access
// control list does not), for the tests of what must hold even then. Put dir first on PATH.
inline bool writeHidingLs(const std::string& dir, const std::vector<std::string>& names) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    // The system's ls, copied, so that the script may also take its place.
    std::ifstream original(access("/bin/ls", X_OK) == 0 ? "/bin/ls" : "/usr/bin/ls",
                           std::ios::binary);
    std::ofstream copy(dir + "/system-ls", std::ios::binary | std::ios::trunc);
    copy << original.rdbuf();
    copy.close();
    if (!copy || chmod((dir + "/system-ls").c_str(), 0755) != 0)
        return false;
    std::ofstream out(dir + "/ls");
    out << "#!/bin/sh\n" << dir << "/system-ls \"$@\" | sed";
    for (const std::string& name : names)
        out << " -e 's|^d.........\\(.* " << name << "\\)$|drwxr-xr-x\\1|'";
    out << "\n";
    out.close();
    return out && chmod((dir + "/ls").c_str(), 0755) == 0;
}

// While it lives, the ls of writeHidingLs(dir) stands in place of the system's (/bin/ls, and
// /usr/bin/ls where that is another file), in the test process's own mount namespace
// (PrivateTmp): for the shells that look ls up in the system's directories only.
class HidingLsInPlace {
public:
    explicit HidingLsInPlace(const std::string& dir) {
        struct stat bin, usr;
        bool same = stat("/bin/ls", &bin) == 0 && stat("/usr/bin/ls", &usr) == 0 &&
                    bin.st_dev == usr.st_dev && bin.st_ino == usr.st_ino;
        for (const char* ls : {"/bin/ls", "/usr/bin/ls"}) {
            if (access(ls, F_OK) != 0 || (same && mounted_.size() == 1))
                continue;
            if (mount((dir + "/ls").c_str(), ls, nullptr, MS_BIND, nullptr) != 0) {
                why_ = std::string("cannot put the ls of ") + dir + " on " + ls + ": " +
                       std::strerror(errno);
                return;
            }
            mounted_.push_back(ls);
        }
    }
    ~HidingLsInPlace() {
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
    }
    HidingLsInPlace(const HidingLsInPlace&) = delete;
    HidingLsInPlace& operator=(const HidingLsInPlace&) = delete;

    // Why it is not in place; "" when it is.
    const std::string& why() const { return why_; }

private:
    std::string why_;
    std::vector<std::string> mounted_;
};

} // namespace race

// Skips the test when this machine cannot race as another user, or fails it under CI=true.
#define RACE_REQUIRE() REQUIRE_PREREQUISITE(race::missing())
// The same for the tests that plant links with name_planter.
#define PLANTER_REQUIRE() REQUIRE_PREREQUISITE(race::missing(race::planterProgram()))

#endif
