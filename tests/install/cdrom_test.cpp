// cdrom_test.cpp: the media: splitting the media argument, reaching the media host
// locally and through rsh on the test hosts, reading the index, resets and assignment.
#include "TestHosts.h"

#include "install/Args.h"
#include "install/Cdrom.h"
#include "install/ConfigData.h"
#include "install/HostFailure.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/OperationInfo.h"
#include "install/ReadCap.h"
#include "platform/krx.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSample = std::string(SVRINST_SOURCE_DIR) + "/media/sample";
const std::string kLinuxCfg = std::string(SVRINST_SOURCE_DIR) + "/config/linux.cfg";

std::string str(const Str& s) {
    return std::string(s.chars(), s.length());
}

class CdromTest : public ::testing::Test {
protected:
    void SetUp() override {
        argInfo.phase = PHASE_SERVER;
        argInfo.config = Configuration(config_data);
        argInfo.config.addFile(Str(kLinuxCfg.c_str()));
        argInfo.rootPassword = "";
    }

    // A media directory of our own with index files named as given, each holding a
    // description line that names the file.
    std::string mediaWith(const std::vector<std::string>& files) {
        char dir[] = "/tmp/svrinst-cdrom-XXXXXX";
        EXPECT_TRUE(mkdtemp(dir));
        media = dir;
        for (const std::string& f : files) {
            std::ofstream(media + "/" + f) << "K:description:" << f << "\nK:fp:CDT:generic::1:1\n";
            made.push_back(media + "/" + f);
        }
        return media;
    }
    void TearDown() override {
        for (const std::string& f : made)
            unlink(f.c_str());
        if (!media.empty())
            rmdir(media.c_str());
    }
    std::string media;
    std::vector<std::string> made;
};

TEST_F(CdromTest, LocalMediaArguments) {
    struct Case {
        const char* text;
        const char* path;
    };
    for (const Case& c : {Case{"/m", "/m"}, Case{"C:/m", "C:/m"}, Case{":/m", ":/m"}}) {
        SCOPED_TRACE(c.text);
        Cdrom cd;
        LogCapture log;
        EXPECT_EQ(cd.reset(Str(c.text), PHASE_NONE), 1) << log.text();
        EXPECT_EQ(str(cd.host()), str(localName()));
        EXPECT_EQ(str(cd.path()), c.path);
        EXPECT_NE(
            log.text().find("Getting localName ->" + str(localName()) + " Phase = Phase(server)\n"),
            std::string::npos)
            << log.text();
        EXPECT_EQ(str(cd.name()), str(localName()) + ":" + c.path);
    }
}

TEST_F(CdromTest, IndexNameSuffix) {
    std::string dir = mediaWith({"KRX.IND", "krx.ind", "krx.ind.IND", ".IND"});
    Cdrom cd;
    ASSERT_EQ(cd.reset(Str(dir.c_str()), PHASE_NONE), 1);
    struct Case {
        const char* name;
        const char* file;
    };
    for (const Case& c : {Case{"KRX.IND", "KRX.IND"}, Case{"KRX", "KRX.IND"},
                          Case{"krx.ind", "krx.ind.IND"}, Case{".IND", ".IND"}}) {
        SCOPED_TRACE(c.name);
        Str text;
        cd.getIndex(Str(c.name), text);
        EXPECT_EQ(str(text).substr(0, str(text).find('\n')),
                  std::string("K:description:") + c.file);
    }
}

TEST_F(CdromTest, UnreachedMedia) {
    Cdrom cd;
    EXPECT_EQ(cd.reset(Str(), Str("/p"), Str(), nullptr, PHASE_NONE), 0);
    EXPECT_EQ(str(cd.name()), "(null)");
    EXPECT_EQ(str(cd.path()), "/p");
    EXPECT_FALSE(cd.hasHostObject());
    Str text("untouched");
    LogCapture log;
    cd.getIndex(Str("KRX"), text);
    EXPECT_EQ(str(text), "");
    EXPECT_EQ(log.text(), "Warining: the index file: KRX.IND was not found!\n");
}

TEST_F(CdromTest, SameHostKeepsItsHostObject) {
    Cdrom cd;
    ASSERT_EQ(cd.reset(Str(kSample.c_str()), PHASE_NONE), 1);
    InstallHost* first = cd.hostObject();
    LogCapture log;
    EXPECT_EQ(cd.reset(localName(), Str("/elsewhere"), Str("pw"), nullptr, PHASE_NONE), 1);
    EXPECT_EQ(cd.hostObject(), first);
    EXPECT_EQ(str(cd.path()), "/elsewhere");
    EXPECT_EQ(log.text(), "Reset of cdrom to same host optimized.\n");
}

TEST_F(CdromTest, Assignment) {
    Cdrom cd;
    ASSERT_EQ(cd.reset(Str(kSample.c_str()), PHASE_NONE), 1);
    {
        LogCapture log;
        cd = cd;
        EXPECT_EQ(log.text(), "");
    }
    Cdrom copy;
    copy = cd; // reaches the host afresh
    ASSERT_TRUE(copy.hasHostObject());
    EXPECT_NE(copy.hostObject(), cd.hostObject());
    EXPECT_EQ(str(copy.name()), str(cd.name()));

    InstallHost* kept = copy.hostObject();
    LogCapture log;
    copy = cd; // the same host: kept
    EXPECT_EQ(copy.hostObject(), kept);
    EXPECT_EQ(log.text(), "Reset of cdrom to same host optimized.\n");

    Cdrom explicitCopy(cd);
    EXPECT_TRUE(explicitCopy.hasHostObject());
    EXPECT_NE(explicitCopy.hostObject(), cd.hostObject());
}

TEST_F(CdromTest, TooLargeIndexIsUnreadable) {
    std::string dir = mediaWith({});
    std::string big = dir + "/BIG.IND";
    std::ofstream(big) << "K:description:sparse\n";
    made.push_back(big);
    // Longer than a string can hold; sparse, so it costs no disk.
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(Str::kMaxLength) + 1), 0);
    Cdrom cd;
    ASSERT_EQ(cd.reset(Str(dir.c_str()), PHASE_NONE), 1);
    Str text;
    LogCapture log;
    cd.getIndex(Str("BIG"), text);
    EXPECT_TRUE(text.empty());
    EXPECT_NE(log.text().find("is too large to read"), std::string::npos) << log.text();
}

// Only a regular file is read as a local index: a link to a device would be read without end,
// and a FIFO would stop the start-up until someone writes to it.
TEST_F(CdromTest, IndexThatIsNoRegularFileIsUnreadable) {
    std::string dir = mediaWith({});
    std::string device = dir + "/ZERO.IND";
    std::string fifo = dir + "/FIFO.IND";
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    made.push_back(device);
    made.push_back(fifo);
    Cdrom cd;
    ASSERT_EQ(cd.reset(Str(dir.c_str()), PHASE_NONE), 1);
    for (const char* name : {"ZERO", "FIFO"}) {
        SCOPED_TRACE(name);
        Str text;
        LogCapture log;
        cd.getIndex(Str(name), text);
        EXPECT_TRUE(text.empty());
        EXPECT_NE(log.text().find("is not a regular file"), std::string::npos) << log.text();
    }
}

// A media description hands on its kind as the host's interpreter type, except the two kinds of
// removable media; the password is always empty, whatever the media held before.
TEST_F(CdromTest, ResetFromMediaDescription) {
    struct Case {
        const char* kind;
        const char* loggedType; // in the "Constructing Cdrom obj" line
        bool identified;        // the type comes from the host's uname
    } cases[] = {
        {"cdrom", "(null)", true},           {"tape", "(null)", true},
        {"mips-irix5", "mips-irix5", false}, {"CDROM", "CDROM", false}, // case matters
        {"cdrom ", "cdrom ", false},                                    // exactly "cdrom" only
        {"tapes", "tapes", false},
    };
    std::string host = str(localName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Cdrom cd;
        // Unreached, with a password of its own that the description must not keep.
        cd.reset(Str(), Str("/old"), Str("secret"), nullptr, PHASE_NONE);
        std::string kind = c.kind, path = kSample;
        KRX_Install_MediaInfo info{&kind[0], &host[0], &path[0]};
        LogCapture log;
        ASSERT_EQ(cd.reset(info, PHASE_NONE), 1) << log.text();
        EXPECT_EQ(str(cd.host()), host);
        EXPECT_EQ(str(cd.path()), kSample);
        EXPECT_NE(log.text().find("Constructing Cdrom obj: " + host + ", " + kSample + ", " +
                                  c.loggedType + "\n"),
                  std::string::npos)
            << log.text();
        EXPECT_EQ(log.text().find("uname:") != std::string::npos, c.identified) << log.text();
        if (!c.identified) {
            EXPECT_EQ(str(cd.hostObject()->getType()), c.kind);
        }
        EXPECT_EQ(cd.hostObject()->access(), ACCESS_TRUSTED_HOST);
        EXPECT_EQ(str(cd.hostObject()->password()), "");
    }
}

// The phase goes to the working reset: a host that is not this one is no media for a product
// installation.
TEST_F(CdromTest, ResetFromMediaDescriptionKeepsThePhase) {
    hostFailures.failures = Array<HostFailure>();
    std::string kind = "cdrom", host = "nosuchhost", path = "/cdrom";
    KRX_Install_MediaInfo info{&kind[0], &host[0], &path[0]};
    Cdrom cd;
    LogCapture log;
    EXPECT_EQ(cd.reset(info, PHASE_PRODUCT), 0);
    EXPECT_FALSE(cd.hasHostObject());
    EXPECT_EQ(str(cd.name()), "(null)");
    EXPECT_NE(log.text().find("Adding Failure for host nosuchhost: This node is not a managed "
                              "node."),
              std::string::npos)
        << log.text();
    hostFailures.failures = Array<HostFailure>();
}

class RemoteCdromTest : public CdromTest {};

TEST_F(RemoteCdromTest, RemoteMediaArguments) {
    TESTHOSTS_REQUIRE();
    const std::string host = testhosts::settings().names.at(0);
    struct Case {
        std::string text;
        std::string path;
    };
    for (const Case& c : {Case{host + ":", ""}, Case{host + ":/a:b", "/a:b"},
                          Case{host + ":" + kSample, kSample}}) {
        SCOPED_TRACE(c.text);
        Cdrom cd;
        EXPECT_EQ(cd.reset(Str(c.text.c_str()), PHASE_NONE), 1);
        EXPECT_EQ(str(cd.host()), host);
        EXPECT_EQ(str(cd.path()), c.path);
    }
}

TEST_F(RemoteCdromTest, ReadsTheSampleIndexThroughRsh) {
    TESTHOSTS_REQUIRE();
    const std::string host = testhosts::settings().names.at(0);
    std::string text = host + ":" + kSample;
    ASSERT_EQ(argInfo.media.reset(Str(text.c_str()), PHASE_NONE), 1);
    OperationInfo index(Str("KRX"));
    EXPECT_TRUE(index.IsValid());
    EXPECT_EQ(str(index.productName()), "KRX");
    EXPECT_EQ(index.filePacks().length(), 7);
    argInfo.media.reset(Str(), Str(), Str(), nullptr, PHASE_NONE);
}

// A remote read stops at the size cap of local reads (what a string can hold; lowered here so
// that the test streams kilobytes, not a gigabyte): the index is then unreadable.
TEST_F(RemoteCdromTest, IndexBeyondTheSizeCapIsUnreadable) {
    TESTHOSTS_REQUIRE();
    const long kCap = 40000; // more than one chunk of the read
    struct CapGuard {
        long previous = setFileReadCap(kCap);
        ~CapGuard() { setFileReadCap(previous); }
    } capGuard;
    std::string dir = mediaWith({});
    struct Case {
        const char* name;
        off_t size;
        bool readable;
    } cases[] = {
        {"FITS", kCap, true},     // the last size that fits
        {"BIG", kCap + 1, false}, // the first that does not
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name + ".IND";
        std::ofstream(path) << "K:description:" << c.name << "\n";
        made.push_back(path);
        ASSERT_EQ(truncate(path.c_str(), c.size), 0); // the rest reads as NUL bytes
    }
    const std::string host = testhosts::settings().names.at(0);
    Cdrom cd;
    ASSERT_EQ(cd.reset(Str((host + ":" + dir).c_str()), PHASE_NONE), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Str text;
        LogCapture log;
        cd.getIndex(Str(c.name), text);
        EXPECT_EQ(c.readable, !text.empty());
        EXPECT_EQ(c.readable, log.text().find("too large") == std::string::npos) << log.text();
    }
}

TEST_F(RemoteCdromTest, UnreachableHostRecordsMessage126) {
    TESTHOSTS_REQUIRE();
    Cdrom cd;
    LogCapture log;
    EXPECT_EQ(cd.reset(Str("nosuchhost:/cdrom"), PHASE_NONE), 0);
    EXPECT_EQ(str(cd.host()), "nosuchhost");
    EXPECT_EQ(str(cd.path()), "/cdrom");
    EXPECT_EQ(str(cd.name()), "(null)");
    EXPECT_NE(log.text().find("Adding Failure for host nosuchhost: This node, which owns the "
                              "cdrom media image, is not reachable."),
              std::string::npos)
        << log.text();
}

} // namespace

TESTHOSTS_MAIN()
