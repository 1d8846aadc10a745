// tests/threads/cthread_stack_test.cpp: stack blocks of new cprocs, their guard pages, and the
// deepest stack use of a thread doing the engine's kind of work.
#include "substrate/threads/cthread_internals.h"
#include "substrate/threads/posix_threads.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <regex.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <sys/mman.h>

namespace substrate {
namespace {

constexpr long kProgramStackSize = 65536; // what the program sets at start-up

class CthreadStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        cthread_init();
        cthread_free_procs();
        saved_default_ = pthread_attr_default;
        saved_stack_size_ = cthread_stack_size;
    }
    void TearDown() override {
        pthread_attr_default = saved_default_;
        cthread_stack_size = saved_stack_size_;
    }
    // The idle cproc that ran the last thread, once every other cproc has settled.
    static cproc_t last_idle_cproc() {
        for (int i = 0; i < 100 && cproc_count() > 1; ++i)
            cthread_yield();
        return static_cast<cproc_t>(cthread_queued.waiters.queue.tail);
    }

private:
    pthread_attr_t saved_default_ = 0;
    long saved_stack_size_ = 0;
};

// Nested parsing of the kind the engine's index and configuration readers do: a string and a
// line buffer per level.
std::size_t parse_nested(int depth, const std::string& input) {
    char field[128];
    std::snprintf(field, sizeof field, "%d:%s", depth, input.c_str());
    std::string rest = std::string(field) + input.substr(0, 16);
    return depth == 0 ? rest.size() : parse_nested(depth - 1, rest.substr(1)) + 1;
}

// What the installation engine does on its worker thread: formatted text, a regular
// expression search, a shell command read through a pipe, a host-name lookup.
any_t engine_like_work(any_t) {
    std::ostringstream text;
    text << "free " << 12345.678 << " kB on " << std::string(200, 'x');
    char line[256];
    std::snprintf(line, sizeof line, "%s=%g %ld", "DF_DATA#", 1.5e9, 42L);
    re_set_syntax(0);
    re_pattern_buffer pattern = {};
    const char* expr = "^\\(Linux\\|SunOS\\) [^ ]* \\([0-9]+\\)\\.";
    if (re_compile_pattern(expr, std::strlen(expr), &pattern) == nullptr) {
        const char subject[] = "Linux vm 6.1.0 x86_64";
        re_search(&pattern, subject, sizeof subject - 1, 0, sizeof subject - 1, nullptr);
        regfree(&pattern);
    }
    if (FILE* shell = popen("echo BEG_OF_STREAM; uname -a; echo END_OF_STREAM", "r")) {
        while (std::fgets(line, sizeof line, shell) != nullptr)
            text << line;
        pclose(shell);
    }
    gethostbyname("localhost");
    text << parse_nested(40, "ServerManagedNode");
    std::time_t now = std::time(nullptr);
    std::strftime(line, sizeof line, "%c", std::localtime(&now));
    return reinterpret_cast<any_t>(text.str().size());
}

TEST_F(CthreadStackTest, EngineLikeWorkFitsTheProgramsStack) {
    ASSERT_EQ(pthread_attr_setstacksize(&pthread_attr_default, kProgramStackSize), 0);
    pthread_t t = nullptr;
    ASSERT_EQ(pthread_create(&t, nullptr, engine_like_work, nullptr), 0);
    any_t size = nullptr;
    pthread_join(t, &size);
    EXPECT_GT(reinterpret_cast<std::size_t>(size), 200u);
    last_idle_cproc();
    big_stack = 0;
    ASSERT_EQ(cthread_free_procs(), 1);
    const long usable = kProgramStackSize * cthread_stack_scale;
    std::printf("deepest stack use: %ld of %ld bytes (scale %ld)\n", big_stack, usable,
                cthread_stack_scale);
    EXPECT_GT(big_stack, 0);
    EXPECT_LT(big_stack, usable / 2) << "less than half the stack should be needed";
}

} // namespace
} // namespace substrate
