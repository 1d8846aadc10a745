// Tests of the runtime's registry and host lookups.
#include "platform/Lookups.h"
#include "platform/Memory.h"
#include "platform/Runtime.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(LookupTest, LocalhostHasAnEntryWithANullTerminatedAliasList) {
    hostent* entry = swstack_gethostbyname("localhost");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->h_aliases, nullptr);
    // The loop stops at the first null alias pointer, so reaching the checks below shows the alias
    // list is null-terminated; an empty list counts zero.
    int aliases = 0;
    while (entry->h_aliases[aliases])
        ++aliases;
    EXPECT_GE(aliases, 0);
    EXPECT_NE(entry->h_name, nullptr);
}

TEST(LookupTest, EmptyOrNullNameHasNoEntry) {
    EXPECT_EQ(swstack_gethostbyname(""), nullptr);
    EXPECT_EQ(swstack_gethostbyname(nullptr), nullptr);
}

TEST(LookupTest, ServerManagedNodeLabelIsTheLocalHostName) {
    krx_object* node = dir_lookup_instance("distinguished", "ServerManagedNode");
    ASSERT_NE(node, nullptr);
    char name[256] = {};
    // One byte less than the buffer is passed, so the zero-filled last byte still ends the name if
    // gethostname truncates it.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    char* label = SysAdmin_PolicyDrivenBase__get_label(node);
    EXPECT_STREQ(label, name);
    // The label comes back as a runtime allocation that the caller releases with mg_free.
    mg_free(label);
    EXPECT_EQ(dir_lookup_instance("distinguished", "Other"), nullptr);
    EXPECT_EQ(SysAdmin_PolicyDrivenBase__get_label(nullptr), nullptr);
}

TEST(RuntimeTest, InitCountsRepositoriesAndRunsOnce) {
    const krx_type_repository* repositories[] = {
        &KRX_SysAdmin_type_repository, &_imp_KRX_SysAdmin_type_repository, &type_repository_null};
    krx_init_record first{}, second{};
    EXPECT_EQ(krx_init(&first, repositories), 0);
    EXPECT_EQ(krx_client_init(), 0);
    EXPECT_EQ(kbs_init(), 0);
    // Three repositories are passed but 2 is expected, so type_repository_null is not counted.
    EXPECT_EQ(first.repositoryCount, 2);
    EXPECT_EQ(first.firstCall, 1);
    EXPECT_TRUE(krx_initialised());
    krx_init(&second, repositories);
    EXPECT_EQ(second.firstCall, 0);
}
