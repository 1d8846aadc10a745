// password_memory_test.cpp: no copy of a password outlives an installation attempt. The
// check step gets the password the way the dialog sends it, the attempt is cancelled (the
// goodbye step), and then this process's memory, freed blocks included, is searched for it.
#include "ArgVector.h"
#include "install/Args.h"
#include "install/HostIdentity.h"
#include "install/Status.h"
#include "server/ServerInstall.h"
#include "server/ServerStartup.h"

#include <gtest/gtest.h>

#include "../MemoryScan.h"
#include "../install/LogCapture.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = SVRINST_SOURCE_DIR;
// Long enough that its tail is past what an allocator writes over in a freed block.
const int kSecretLength = 24;
const std::size_t kTailLength = 12;

int ignoreStatus(const char*) {
    return 0;
}

std::string hexList(const std::vector<std::uintptr_t>& addresses) {
    std::ostringstream out;
    for (std::uintptr_t a : addresses)
        out << std::hex << " 0x" << a;
    return out.str();
}

class PasswordMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousStatus_ = set_status_callback(ignoreStatus);
        std::vector<std::string> args = {"svrinst_gui",
                                         "-Z",
                                         kSource + "/config/linux.cfg",
                                         "-Z",
                                         kSource + "/media/sample/KRX.cfg",
                                         "-c",
                                         kSource + "/media/sample"};
        ArgVector argv(args);
        int count = 0;
        prepareServerInstall(argv.count(), argv.argv(), &count);
        // One location to scout, in a directory of the test's own.
        for (const char* type : {"BIN", "LIB", "ZEVDB", "MAN", "APPD", "CAT"})
            InstallType(Str(type)).disable();
        char pattern[] = "/tmp/password-memory-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override {
        set_status_callback(previousStatus_);
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // One attempt as the dialog makes it: the "%s=%s" arguments in buffers of their own, the
    // check step, the password values wiped once the check has them, Cancel.
    void attempt(const char* name, const char* password) {
        std::vector<std::string> plain = {"ZEV_NAME=" + std::string(localName().chars()),
                                          "BIN=" + dir_ + "/bin"};
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("Kestal KAP Server Install"));
        for (const std::string& p : plain)
            argv.push_back(strdup(p.c_str()));
        std::size_t size = std::strlen(name) + 1 + std::strlen(password) + 1;
        char* secret = static_cast<char*>(std::malloc(size));
        std::snprintf(secret, size, "%s=%s", name, password);
        argv.push_back(secret);
        int count = static_cast<int>(argv.size());
        argv.push_back(nullptr);

        char* text = nullptr;
        ASSERT_EQ(1, gui_zev_install_check(count, argv.data(), &text));
        EXPECT_NE(nullptr, std::strstr(text, (dir_ + "/bin").c_str())) << text; // scouted
        explicit_bzero(secret + std::strlen(name) + 1, std::strlen(password));
        std::free(text);
        for (int i = 1; i < count; ++i)
            std::free(argv[i]);
        gui_zev_goodbye();
    }

    std::string dir_;
    LogCapture log_;
    StatusCallback previousStatus_ = nullptr;
};

// The scan finds a copy in a block that was freed, and plants none of its own.
TEST(MemoryScanTest, SeesFreedBlocksAndPlantsNoCopy) {
    memscan::SecretPage page;
    ASSERT_NE(page.data(), nullptr);
    memscan::makeSecret(page.data(), kSecretLength, static_cast<unsigned>(getpid()));
    EXPECT_TRUE(memscan::copiesOfTail(page, page.data(), kTailLength).empty());
    EXPECT_TRUE(memscan::copiesOfTail(page, page.data(), kTailLength).empty());

    char* block = static_cast<char*>(std::malloc(kSecretLength + 1));
    std::memcpy(block, page.data(), kSecretLength + 1);
    std::free(block);
    EXPECT_EQ(1u, memscan::copiesOfTail(page, page.data(), kTailLength).size());
}

// The root password (RP) and the installation password (as the variable IP and as the
// dialog's field IP), after one attempt and after three.
TEST_F(PasswordMemoryTest, NoCopyOfAPasswordOutlivesCancelledAttempts) {
    const char* const names[] = {"@RP@", "@IP@", "IP"};
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u;
    for (const char* name : names) {
        for (int attempts : {1, 3}) {
            SCOPED_TRACE(std::string(name) + ", attempts: " + std::to_string(attempts));
            memscan::SecretPage page;
            ASSERT_NE(page.data(), nullptr);
            memscan::makeSecret(page.data(), kSecretLength, seed += 7919);
            ASSERT_TRUE(memscan::copiesOfTail(page, page.data(), kTailLength).empty()); // not yet

            for (int i = 0; i < attempts; ++i)
                attempt(name, page.data());
            EXPECT_TRUE(argInfo.rootPassword.empty());
            EXPECT_TRUE(argInfo.installPassword.empty());
            std::vector<std::uintptr_t> copies =
                memscan::copiesOfTail(page, page.data(), kTailLength);
            EXPECT_TRUE(copies.empty()) << copies.size() << " copies at" << hexList(copies);
        }
    }
}

} // namespace
