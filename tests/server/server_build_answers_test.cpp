// The server build's fixed answers to client and product lookups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "install/ServerBuildAnswers.h"

namespace {

TEST(ServerBuildAnswersTest, DecryptReturnsAFreshPlainCopy) {
    for (const char* text : {"", "secret", "p@ss word"}) {
        SCOPED_TRACE(text);
        // Each call is expected to return a new heap copy equal to its input. That is why the two
        // results differ, neither is the input pointer, and both are released with free.
        char* first = kbs_decrypt(text);
        char* second = kbs_decrypt(text);
        ASSERT_NE(nullptr, first);
        EXPECT_STREQ(text, first);
        EXPECT_NE(text, first);
        EXPECT_NE(first, second);
        std::free(first);
        std::free(second);
    }
    // A null input gives a null result instead of a copy.
    EXPECT_EQ(nullptr, kbs_decrypt(nullptr));
}

TEST(ServerBuildAnswersTest, LookupsFindNothing) {
    // Called first, so the lookups that follow show that a bootstrap leaves them finding nothing.
    handleBootstrap("client", "oid", "hpux10");
    EXPECT_EQ(nullptr, getClientBaseOid("client"));
    EXPECT_EQ(nullptr, findProductInfo("Product", 0));
    EXPECT_EQ(nullptr, findPatchInfo("Patch", 1));
    EXPECT_TRUE(PathFromPlatform("host", "BIN").empty());
    EXPECT_TRUE(FullPathFromPlatform("host", "BIN").empty());
    EXPECT_TRUE(ArchSpecificPartFromPlatform("host", "DB").empty());
    // Its size matches the 16 passed as the buffer length.
    char buffer[16] = "";
    EXPECT_EQ(nullptr, getMNInstallHostObject("host", buffer, 16, 0, "generic"));
    EXPECT_EQ(nullptr, GetInstallDir());
    for (const char* name : {"", "pc1", "server.example"})
        EXPECT_TRUE(pcOidFromName(name).empty());
    EXPECT_STREQ("", t_KRX_PcManagedNode_Pc_Managed_Node_get_host_type());
}

} // namespace
