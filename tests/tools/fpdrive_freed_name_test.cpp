// The engine's private directory in /tmp against another local user who makes its name again,
// as a link, the moment the engine frees it: nothing of root's is removed through that link.
#include "EngineTest.h"
#include "install/RenameRace.h"

#include "tools/filepack/PackageWriter.h"

#include <dirent.h>
#include <poll.h>
#include <spawn.h>

namespace {

using namespace enginetest;

const std::string kRetaker = std::string(SVRINST_BINARY_DIR) + "/tests/name_retaker";

std::string missing() {
    std::string why = untrusted::missing();
    if (why.empty() && access(kRetaker.c_str(), X_OK) != 0)
        why = kRetaker + " (build the project first)";
    return why;
}

// name_retaker as nobody, watching /tmp for the engine's directory, until stop().
class Retaker {
public:
    explicit Retaker(const std::string& target) {
        int out[2];
        if (pipe(out) != 0)
            return;
        std::vector<std::string> words = {
            "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
            kRetaker,  "/tmp",           "fpdrive.",        target};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawnp(&pid_, "setpriv", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Its "r" once it watches; the time limit is only a safety net.
        struct pollfd ready = {out[0], POLLIN, 0};
        char mark[2];
        watching_ = pid_ > 0 && poll(&ready, 1, 60000) == 1 && read(out[0], mark, 2) == 2;
        close(out[0]);
    }
    ~Retaker() { stop(0); }
    Retaker(const Retaker&) = delete;
    Retaker& operator=(const Retaker&) = delete;

    bool watching() const { return watching_; }

    // Waits at most seconds for the link; true when it was made.
    bool stop(int seconds) {
        if (pid_ <= 0)
            return false;
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0;
             (ended = waitpid(pid_, &status, WNOHANG)) == 0 && waited < seconds * 50; ++waited)
            usleep(20000);
        bool linked = ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended != pid_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        return linked;
    }

private:
    pid_t pid_ = 0;
    bool watching_ = false;
};

// Removes what another user left in /tmp under the engine's names.
void removeLinksInTmp() {
    if (DIR* d = opendir("/tmp")) {
        while (struct dirent* e = readdir(d)) {
            std::string path = std::string("/tmp/") + e->d_name;
            struct stat st;
            if (std::string(e->d_name).rfind("fpdrive.", 0) == 0 && lstat(path.c_str(), &st) == 0 &&
                S_ISLNK(st.st_mode))
                unlink(path.c_str());
        }
        closedir(d);
    }
}

// The engine frees /tmp/fpdrive.XXXXXX at the end of a run whose script it kept there; nobody
// links that name to a directory of root's that holds a file named as the script. Whatever
// takes care of the directory then must not remove that file: the engine and its guardian act
// only through the directory they made, never through its name once it is free.
TEST(FreedScratchName, NothingIsRemovedThroughALinkMadeAtTheFreedName) {
    REQUIRE_PREREQUISITE(missing());
    race::PrivateTmp privateTmp;
    ASSERT_EQ("", privateTmp.why());
    unsetenv("TMPDIR");
    TempTree tree;
    ASSERT_FALSE(tree.path().empty());
    const std::string source = tree / "source", target = tree / "target";
    const std::string victim = tree / "victim", script = tree / "10-record";
    for (const std::string& dir : {source, target, victim})
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    writeFile(script, "exit 0\n");
    filepack::PackageWriter writer;
    writer.addScript(script);
    writer.write(source, tree / "FILE1.PKT");

    const int attempts = 100;
    int linked = 0;
    std::vector<int> lost;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        writeFile(victim + "/10-record", "root's own\n");
        Retaker retaker(victim);
        ASSERT_TRUE(retaker.watching()) << "name_retaker did not start watching";
        ProgramRun run;
        run.cwd = target;
        ProgramResult r = runProgram({kEngine, "-u", tree / "FILE1.PKT"}, run);
        ASSERT_TRUE(r.exitedWith(0)) << r.err;
        // The name is free once the engine has ended: the link follows at once.
        linked += retaker.stop(30);
        if (!exists(victim + "/10-record"))
            lost.push_back(attempt);
        removeLinksInTmp();
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << attempts
                              << " attempts removed root's file through nobody's link";
    EXPECT_GT(linked, 0) << "nobody never made the link: the attempts proved nothing";
}

} // namespace
