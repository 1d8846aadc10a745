// Tests of the test hosts themselves, of the pump over real rcmd and rexec sockets, and of the
// set-up of a remote command when someone else connects to its port for standard error first.
#include "HostTestFixture.h"
#include "RogueFirstRelay.h"
#include "TestHosts.h"

#include "install/CommandExecution.h"
#include "install/CommandExecutionFeeds.h"
#include "install/CommandExecutionPump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <netdb.h>
#include <sstream>
#include <string>

namespace {

// The descriptors of a command started through connect (rcmd or rexec) on the service's port
// with a modifiable copy of host; kind TRANSPORT_NONE when it did not start.
template <typename Connect>
CommandDescriptors viaService(const char* service, const std::string& host, Connect connect) {
    servent* entry = getservbyname(service, "tcp");
    EXPECT_NE(nullptr, entry);
    CommandDescriptors fds;
    if (!entry)
        return fds;
    std::string name = host;
    char* ahost = &name[0];
    int err = -1;
    int sock = connect(&ahost, entry->s_port, &err);
    if (sock >= 0) {
        fds.kind = TRANSPORT_REMOTE;
        fds.in = fds.out = sock;
        fds.err = err;
    }
    return fds;
}

CommandDescriptors viaRcmd(const std::string& host, const char* command) {
    return viaService("shell", host, [command](char** ahost, int port, int* err) {
        return rcmd(ahost, static_cast<unsigned short>(port), "root", "root", command, err);
    });
}

CommandDescriptors viaRexec(const std::string& host, const std::string& password,
                            const char* command) {
    return viaService("exec", host, [&](char** ahost, int port, int* err) {
        return rexec(ahost, port, "root", password.c_str(), command, err);
    });
}

TEST(RemoteTransportTest, RcmdRunsOnEveryTestHost) {
    TESTHOSTS_REQUIRE();
    for (const std::string& host : testhosts::settings().hosts) {
        SCOPED_TRACE(host);
        CommandDescriptors fds = viaRcmd(host, "echo reached; echo oops >&2");
        ASSERT_EQ(TRANSPORT_REMOTE, fds.kind);
        std::ostringstream log;
        EmptyFeed none;
        KeptOutput out, err;
        CommandPump(log).run(fds, none, out, err);
        EXPECT_EQ("reached\n", out.text());
        EXPECT_EQ("oops\n", err.text());
    }
}

TEST(RemoteTransportTest, RexecWithTheRootPasswordCarriesLargeStreamsBothWays) {
    TESTHOSTS_REQUIRE();
    signal(SIGPIPE, SIG_IGN);
    const auto& hosts = testhosts::settings();
    CommandDescriptors fds =
        viaRexec(hosts.hosts[0], hosts.password, "cat; head -c 204800 /dev/zero | tr '\\0' e >&2");
    ASSERT_EQ(TRANSPORT_REMOTE, fds.kind);
    std::string input(200 * 1024, 'r');
    std::ostringstream log;
    StringFeed feed(input.data(), input.size(), log);
    KeptOutput out, err;
    CommandPump(log).run(fds, feed, out, err);
    EXPECT_EQ(input, out.text());
    EXPECT_EQ(std::string(204800, 'e'), err.text());
}

class RogueConnectionTest : public HostTest {};

TEST_F(RogueConnectionTest, TheServicesOwnConnectionForStandardErrorIsTakenAfterARogueOne) {
    TESTHOSTS_REQUIRE();
    const auto& hosts = testhosts::settings();
    // An address of the namespace's loopback range that no test host uses.
    const char* relayAddress = "127.0.0.68";
    argInfo.config.addData("generic ConnectTimeout\n10\n%%\n");
    struct Case {
        AccessMethod access;
        RogueKind rogue;
        const char* rogueOutcome;
        const char* why;
    } cases[] = {
        {ACCESS_TRUSTED_HOST, ROGUE_NOBODY, "connected", "rsh: another user"},
        {ACCESS_TRUSTED_HOST, ROGUE_UNRESERVED_PORT, "connected", "rsh: not a reserved port"},
        {ACCESS_TRUSTED_HOST, ROGUE_NOBODY_ELSEWHERE, "refused",
         "rsh: another address of this machine"},
        {ACCESS_ROOT_PASSWORD, ROGUE_NOBODY, "connected", "rexec: another user"},
        {ACCESS_ROOT_PASSWORD, ROGUE_NOBODY_ELSEWHERE, "refused",
         "rexec: another address of this machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        hostFailures.failures = Array<HostFailure>();
        RogueFirstRelay relay(relayAddress, c.access == ACCESS_TRUSTED_HOST ? 514 : 512,
                              hosts.hosts.at(0), c.rogue);
        ASSERT_TRUE(relay.ok());
        Str output, error;
        commandOnHost(relayAddress, genericRemoteWrapper("echo out; echo err >&2"), c.access,
                      hosts.password.c_str(), "", output, error, InstallHost::INPUT_STRING);
        EXPECT_EQ(c.rogueOutcome, relay.rogueOutcome());
        EXPECT_EQ("out\n", std::string(output.chars(), output.length()));
        EXPECT_EQ("err\n", std::string(error.chars(), error.length()))
            << "standard error came through the service's own connection";
        EXPECT_EQ("", failuresText());
    }
}

} // namespace

TESTHOSTS_MAIN()
