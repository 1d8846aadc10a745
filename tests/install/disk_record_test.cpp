// disk_record_test.cpp: FileSystemInfo and its dump, and the parsing of disk record lines
// (InstallHost::processDfSequence), also of the record the built-in df sequence writes here.
#include "install/Args.h"
#include "install/ConfigData.h"
#include "install/Configuration.h"
#include "install/FileSystemInfo.h"
#include "install/InstallHost.h"

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "LogCapture.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

std::string str(const Str& s) {
    // The length is passed so that the whole Str is copied and compared.
    return std::string(s.chars(), s.length());
}

std::string dump(const FileSystemInfo& fs) {
    std::ostringstream out;
    out << fs;
    return out.str();
}

TEST(FileSystemInfoTest, DefaultRecordAndDump) {
    FileSystemInfo fs;
    // A fresh record holds -1 free kilobytes, meaning no figure yet, and is in the unknown state.
    EXPECT_EQ(-1, fs.kbytesFree);
    EXPECT_EQ(FS_UNKNOWN, fs.getState());
    EXPECT_EQ("\tserver=:\n\tclient=:\n\tkbytesFree=-1\tserverDevice=\n"
              "\tserverMountedOn=\tmountedOn=\n",
              dump(fs));

    fs.server = "nfs1";
    fs.serverPath = "/export/opt";
    fs.client = "hosta";
    fs.clientPath = "/opt";
    // 5000000000 is above the 32-bit range, so this checks that the field and the dump keep 64
    // bits.
    fs.kbytesFree = INT64_C(5000000000);
    fs.serverDevice = "/dev/sda1";
    fs.serverMountedOn = "/export";
    fs.mountedOn = "/opt";
    fs.setState(FS_PUSH);
    EXPECT_EQ("\tserver=nfs1:/export/opt\n\tclient=hosta:/opt\n"
              "\tkbytesFree=5000000000\tserverDevice=/dev/sda1\n"
              "\tserverMountedOn=/export\tmountedOn=/opt\n",
              dump(fs))
        << "the state is not written";
    // fsLocal gives 0 for this record, whose state is FS_PUSH.
    EXPECT_EQ(0, fs.fsLocal());
}

struct DfRow {
    const char* why;
    const char* reply;
    int result;
    // Matched at position 0 of the captured log, so it must be the parse's first output.
    const char* logged; // the first line the parse writes to the debug log
    // The record afterwards ("-" where the field is not looked at).
    const char* server;
    const char* serverPath;
    const char* clientPath;
    int64_t kbytesFree;
    const char* serverDevice;
    const char* serverMountedOn;
    const char* mountedOn;
};

// The expected free space when the figure in the reply overflows 64 bits.
const int64_t kMax = INT64_MAX;

// A reply holds "DF_DATA#directory#device#count:unit#mount point", and only the first complete
// record after the tag is read. A unit of ".5k" halves the count (1001 gives 500). A device with a
// colon is read as server:export, and the part of the directory below the mount point is added to
// the export: /mnt/k/sub under /mnt/k from nfs1:/export/k gives /export/k/sub.
const DfRow kDfRows[] = {
    {"local, kilobytes", "DF_DATA#/opt/k#/dev/sda1#1001:1k#/opt\n", 1, "pdfs local\n", "hosta",
     "/opt/k", "/opt/k", 1001, "/dev/sda1", "/opt", "/opt"},
    {"half-kilobyte blocks are halved", "DF_DATA#/opt/k#/dev/sda1#1001:.5k#/opt", 1, "pdfs local\n",
     "hosta", "/opt/k", "/opt/k", 500, "/dev/sda1", "/opt", "/opt"},
    {"any other unit is kilobytes", "DF_DATA#/opt#/dev/x#77:512#/", 1, "pdfs local\n", "hosta",
     "/opt", "/opt", 77, "/dev/x", "/", "/"},
    {"a figure above 2^31 KiB", "DF_DATA#/big#/dev/md0#4294967296:1k#/big", 1, "pdfs local\n",
     "hosta", "/big", "/big", INT64_C(4294967296), "/dev/md0", "/big", "/big"},
    {"a figure beyond 64 bits saturates", "DF_DATA#/big#/dev/md0#99999999999999999999999:1k#/", 1,
     "pdfs local\n", "hosta", "/big", "/big", kMax, "/dev/md0", "/", "/"},
    {"atoi reading: leading digits only", "DF_DATA#/d#/dev/x#12abc:1k#/", 1, "pdfs local\n",
     "hosta", "/d", "/d", 12, "/dev/x", "/", "/"},
    {"trailing slash of the mount point dropped", "DF_DATA#/usr/k#/dev/x#1:1k#/usr/", 1,
     "pdfs local\n", "hosta", "/usr/k", "/usr/k", 1, "/dev/x", "/usr", "/usr"},
    {"\"//\" becomes \"/\"", "DF_DATA#/k#/dev/x#1:1k#//", 1, "pdfs local\n", "hosta", "/k", "/k", 1,
     "/dev/x", "/", "/"},
    {"text around the record is ignored",
     "noise DF_DATA junk\nmore DF_DATA#/k#/dev/x#3:1k#/\nDF_DATA#/other#/dev/y#9:1k#/\n", 1,
     "pdfs local\n", "hosta", "/k", "/k", 3, "/dev/x", "/", "/"},
    {"NFS below the mount point", "DF_DATA#/mnt/k/sub#nfs1:/export/k#40:1k#/mnt/k", 1,
     "pdfs remote\n", "nfs1", "/export/k/sub", "/mnt/k/sub", 40, "", "/export/k", "/mnt/k"},
    {"NFS at the mount point", "DF_DATA#/mnt/k#nfs1:/export/k#40:1k#/mnt/k/", 1, "pdfs remote\n",
     "nfs1", "/export/k", "/mnt/k", 40, "", "/export/k", "/mnt/k"},
    {"NFS mounted on / joins with one slash", "DF_DATA#/opt/x#nfs1:/export#40:1k#/", 1,
     "pdfs remote\n", "nfs1", "/export/opt/x", "/opt/x", 40, "", "/export", "/"},
    {"NFS export with a trailing slash", "DF_DATA#/mnt/a#nfs1:/export/#40:1k#/mnt", 1,
     "pdfs remote\n", "nfs1", "/export/a", "/mnt/a", 40, "", "/export/", "/mnt"},
    {"NFS of the server's root", "DF_DATA#/mnt/a#nfs1:/#40:1k#/mnt", 1, "pdfs remote\n", "nfs1",
     "/a", "/mnt/a", 40, "", "/", "/mnt"},
    {"a drive-letter device is read as NFS", "DF_DATA#C:\\k#C:\\k#5:1k#C:\\k", 1, "pdfs remote\n",
     "C", "\\k", "C:\\k", 5, "", "\\k", "C:\\k"},
    {"client path shorter than the mount point", "DF_DATA#/m#nfs1:/export#40:1k#/mnt/deep", 0,
     "pdfs (df failed): mo\n", "nfs1", "/export", "/m", 40, "", "/export", "/mnt/deep"},
    {"no tag", "Filesystem 1K-blocks\n/dev/x 1 2 3\n", 0, "pdfs failed, seq=Filesystem 1K-blocks\n",
     "", "", "", -1, "", "", ""},
    {"empty record", "DF_DATA#\nDF_DATA#/k#/dev/x#3:1k#/", 0, "pdfs failed, seq=DF_DATA#\n", "", "",
     "", -1, "", "", ""},
    {"FAILED", "DF_DATA#FAILED\n", 0, "pdfs (df # failed, missing tokens): FAILED\n", "", "", "",
     -1, "", "", ""},
    {"a fourth # is one too many", "DF_DATA#/k#/dev/x#3:1k#/#x", 0,
     "pdfs (df # failed, missing tokens): /k#/dev/x#3:1k#/#x\n", "", "", "", -1, "", "", ""},
    {"directory not a path", "DF_DATA#k#/dev/x#3:1k#/", 0, "pdfs pwd failed, not a path:\n", "", "",
     "k", -1, "", "", ""},
    {"mount point not a path", "DF_DATA#/k#/dev/x#3:1k#mnt", 0, "pdfs (mo not a path, failed)\n",
     "", "/dev/x", "/k", 3, "", "", "mnt"},
};

TEST(ProcessDfSequenceTest, Records) {
    // "hosta" is expected as the client of every record, and as the server of each local one.
    InstallHost host("hosta", "linux-x86_64", nullptr, ACCESS_DEFAULT);
    for (const DfRow& row : kDfRows) {
        SCOPED_TRACE(row.why);
        LogCapture log;
        FileSystemInfo fs;
        EXPECT_EQ(row.result, host.processDfSequence(row.reply, fs));
        std::string text = log.text();
        EXPECT_EQ(0u, text.find(row.logged)) << text;
        EXPECT_EQ("hosta", str(fs.client));
        EXPECT_EQ(row.server, str(fs.server));
        EXPECT_EQ(row.serverPath, str(fs.serverPath));
        EXPECT_EQ(row.clientPath, str(fs.clientPath));
        EXPECT_EQ(row.kbytesFree, fs.kbytesFree);
        EXPECT_EQ(row.serverDevice, str(fs.serverDevice));
        EXPECT_EQ(row.serverMountedOn, str(fs.serverMountedOn));
        EXPECT_EQ(row.mountedOn, str(fs.mountedOn));
        // After most outcomes the log's second line onward must equal the record's dump; the check
        // is skipped for the two failure messages that come before the record is filled.
        bool dumped = text.find("pdfs failed") != 0 && text.find("pdfs (df #") != 0;
        if (dumped) {
            EXPECT_EQ(text.substr(text.find('\n') + 1), dump(fs)) << "the dump follows";
        }
    }
}

// The record that the built-in generic df sequence writes on this machine, in a directory of
// its own, parses into a local record of that directory.
TEST(ProcessDfSequenceTest, RealDfSequenceOfThisMachine) {
    Configuration saved = argInfo.config;
    // dfScriptSequence reads the built-in configuration, which is then put back because argInfo is
    // shared by all tests.
    argInfo.config = Configuration(config_data);
    InstallHost host("hosta", "linux-x86_64", nullptr, ACCESS_DEFAULT);
    Str sequence = host.dfScriptSequence();
    argInfo.config = saved;

    TempTree tree;
    // Running the sequence in a fresh temporary directory makes the directory it reports
    // predictable.
    ShellRun run = runShell("cd '" + tree.path() + "' && " + sequence.chars());
    ASSERT_EQ(0, run.status) << run.out;
    LogCapture log;
    FileSystemInfo fs;
    ASSERT_EQ(1, host.processDfSequence(Str(run.out.c_str()), fs)) << run.out << log.text();
    EXPECT_EQ(tree.path(), str(fs.clientPath));
    EXPECT_EQ(str(fs.clientPath), str(fs.serverPath));
    EXPECT_EQ("hosta", str(fs.server));
    EXPECT_GE(fs.kbytesFree, 0);
    // The mount point must be an absolute path, and also a prefix of the temporary directory.
    EXPECT_EQ('/', fs.mountedOn.chars()[0]);
    EXPECT_EQ(0, tree.path().find(str(fs.mountedOn)));
}

} // namespace
