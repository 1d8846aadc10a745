// ServerStartup.cpp: privilege check, debug log, runtime initialisation, command line,
// index check and snapshot of the server installer's start-up.
#include "server/ServerStartup.h"

#include "install/Args.h"
#include "install/BundlePath.h"
#include "install/ConfigData.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/MediaArgument.h"
#include "install/OutsideValues.h"
#include "install/OwnFile.h"
#include "platform/krx.h"
#include "server/SavedArgs.h"
#include "substrate/threads/posix_threads.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* svrinst_gui_usage =
    "Usage: svrinst_gui -c <cdrom-path> [<optional-flags>] [<optional-variables>]\n"
    " <optional-flags>:\n"
    "    -a <server-name>\n"
    "    -i <install-index-file>\n"
    "    -p <path-prefix>[!]\n"
    "    -z <variable-file>\n"
    "    -Z <variable-entry>\n"
    " <optional-variables>: take the form: <variable id from index file>=<value>\n"
    "    BIN=<binaries-directory>\n"
    "    LIB=<libraries-directory>\n"
    "    ZEVDB=<server-database-directory>\n"
    "    MAN=<man-page-directory>\n"
    "    APPD=<X11-app-defaults-directory>\n"
    "    CAT=<message-catalog-directory>\n"
    "    RN=<region-name>\n";

namespace {

const char kDebugLogPath[] = "/tmp/kestal.sinstall";
const long kThreadStackSize = 65536;

void goOnWithoutLog(const char* path, const char* reason) {
    std::fprintf(stderr, "can't use the debug log %s: %s; going on without it\n", path, reason);
}

} // namespace

void serverGuiUsage() {
    std::fprintf(stderr, "%s\n", svrinst_gui_usage);
    std::exit(2);
}

void refuseUnlessRoot() {
    if (geteuid() == 0)
        return;
    std::fputs("Error: you must be root to run server install.\n", stderr);
    const char* ignore = std::getenv("IgnoreRoot");
    if (!ignore || !*ignore)
        std::exit(-1);
}

bool openDebugLogAt(const char* path) {
    const char* refusal = nullptr;
    int fd = openOwnFileTruncated(path, &refusal);
    if (fd < 0) {
        goOnWithoutLog(path, refusal);
        return false;
    }
    dbFile.attachFd(fd);
    return true;
}

void openDebugLog() {
    openDebugLogAt(kDebugLogPath);
}

void initialiseRuntime() {
    krx_init_record initRecord;
    const krx_type_repository* repositories[] = {
        &KRX_SysAdmin_type_repository, &_imp_KRX_SysAdmin_type_repository, &type_repository_null};
    krx_init(&initRecord, repositories);
    krx_client_init();
    kbs_init();
    substrate::pthread_attr_setstacksize(&substrate::pthread_attr_default, kThreadStackSize);
}

namespace {

// A refusal of the start-up, as a line of the debug log and of standard error.
void tellRefusal(const Str& refusal) {
    dbFile << refusal << std::endl;
    std::fprintf(stderr, "%s\n", refusal.chars());
}

// The failures filed while the command line was read (the media host not reached or not
// identified, and why), on standard error: without them the index message hides the reason.
void tellFailures() {
    if (hostFailures.failures.empty())
        return;
    Message* failures = hostFailures.message();
    Str text = failures->bound_msg();
    delete failures;
    if (!text.empty() && text.lastchar() != '\n')
        text += "\n";
    std::fputs(text.chars(), stderr);
}

// Values that could change what the shell does with the text built from them end the
// start-up (status 2).
void refuseUnsafeValues() {
    Array<Str> refusals = refusedOutsideValues();
    if (refusals.empty())
        return;
    for (int i = 0; i < refusals.length(); ++i)
        tellRefusal(refusals[i]);
    std::exit(2);
}

// A relative install bundle is made absolute against the working directory, or, with the media
// on another host, ends the start-up with the usage text (status 2).
void makeBundleAbsoluteOrExit() {
    Str refusal = makeInstallBundlesAbsolute(argInfo.config, argInfo.media);
    if (refusal.empty())
        return;
    tellRefusal(refusal);
    serverGuiUsage();
}

} // namespace

char** prepareServerInstall(int argc, char** argv, int* count) {
    argInfo.phase = PHASE_SERVER;
    argInfo.extraValue = 5;
    argInfo.config.addData(config_data);

    *count = 0;
    forgetMediaRefusals();
    char** items = BuildUpArgs(argc, argv, count);
    // The refusal of the media argument is already on standard error: without that media
    // there is no index to complain about.
    if (mediaArgumentWasRefused())
        serverGuiUsage();
    makeBundleAbsoluteOrExit();
    refuseUnsafeValues();

    if (!argInfo.platformIndex.IsValid()) {
        tellFailures();
        std::fputs("Error: no valid index file found in cdrom directory.\n", stderr);
        serverGuiUsage();
    }
    savedArgInfo.snapshot(argInfo);
    return items;
}
