// ProgramRun.h: runs a program (the engine, the packer) as a child process, feeds its
// standard input in chosen pieces while reading both of its outputs, and collects them.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramRun {
    std::string cwd = ".";
    std::string input;
    // Sizes of the writes that feed the input, used in turn; empty: as large as the pipe takes.
    std::vector<std::size_t> pieces;
    // The child removes its working directory before the program starts (an unwritable target).
    bool removeCwd = false;
    // The soft limit on the size of files the child writes (the hard limit stays).
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // After the input, zero bytes without end, for as long as the program reads.
    bool endlessZeros = false;
    // The program is killed when it has not ended this many seconds after its start (0: never).
    int killAfterSeconds = 0;
};

struct ProgramResult {
    int status = -1; // the wait status
    std::string out;
    std::string err;
    bool killedAfterWaiting = false; // by killAfterSeconds

    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

inline ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramRun& run) {
    std::signal(SIGPIPE, SIG_IGN); // a program that stops reading must not end the test
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return {};
    pid_t child = fork();
    if (child == 0) {
        if (chdir(run.cwd.c_str()) != 0 || (run.removeCwd && rmdir(run.cwd.c_str()) != 0))
            _exit(126);
        if (run.fileSizeLimit != RLIM_INFINITY) {
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = run.fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);

    ProgramResult result;
    std::size_t fed = 0, piece = 0, pieceLeft = 0;
    int inFd = in[1];
    static const char zeros[64 * 1024] = {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.killAfterSeconds);
    if (run.input.empty() && !run.endlessZeros) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        struct pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (!outOpen)
            fds[0].fd = -1;
        if (!errOpen)
            fds[1].fd = -1;
        int wait = -1;
        if (run.killAfterSeconds > 0 && !result.killedAfterWaiting) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        int ready = poll(fds, 3, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0 && run.killAfterSeconds > 0 && !result.killedAfterWaiting) {
            kill(child, SIGKILL);
            result.killedAfterWaiting = true;
            if (inFd >= 0)
                close(inFd);
            inFd = -1;
            continue;
        }
        char buffer[64 * 1024];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                (i == 0 ? outOpen : errOpen) = false;
        }
        bool writable = inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP));
        if (writable && fed == run.input.size()) {
            // Only endless zeros are left to give.
            ssize_t n = write(inFd, zeros, sizeof zeros);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                close(inFd);
                inFd = -1;
            }
        } else if (writable) {
            if (pieceLeft == 0) {
                pieceLeft = run.pieces.empty() ? run.input.size() - fed
                                               : run.pieces[piece++ % run.pieces.size()];
                pieceLeft = std::min(pieceLeft, run.input.size() - fed);
            }
            ssize_t n = write(inFd, run.input.data() + fed, pieceLeft);
            if (n > 0) {
                fed += static_cast<std::size_t>(n);
                pieceLeft -= static_cast<std::size_t>(n);
            }
            if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
                (fed == run.input.size() && !run.endlessZeros)) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    close(out[0]);
    close(err[0]);
    while (waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}
