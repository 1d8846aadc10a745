// ServerArgs.cpp: zevGetArgs, the check step's argument parser, and its usage text.
//
// The dialog hands the parser its title followed by name=value pairs, so in this program
// the options are never seen; they are the command-line twin's, kept for its users.
#include "install/Args.h"
#include "install/ConfigFileCheck.h"
#include "install/DebugLog.h"
#include "install/InstallType.h"
#include "install/MediaArgument.h"
#include "server/ServerCheck.h"
#include "server/ServerStartup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

const char* svrinst_cli_usage =
    "Usage: svrinst_cli -c <cdrom-path> [<optional-flags>] [<optional-variables>]\n"
    " <optional-flags>:\n"
    "    -a <server-name>\n"
    "    -I you will be prompted for an installation password.  This password \n"
    "       would then need to be given when installing clients.\n"
    "    -i <install-index-file>\n"
    "    -P  you will be prompted for root's password\n"
    "    -z <variable-file>\n"
    "    -Z <variable-entry>\n"
    " <optional-variables>: take the form: <variable id from index file>=<value>\n"
    "    BIN=<binaries-directory>\n"
    "    LIB=<libraries-directory>\n"
    "    ZEVDB=<server-database-directory>\n"
    "    MAN=<man-page-directory>\n"
    "    APPD=<X11-app-defaults-directory>\n"
    "    CAT=<message-catalog-directory>\n"
    "    RN=<region-name>\n"
    "\n";

namespace {

// Leading '+': scanning stops at the first argument that is not an option, so the
// name=value pairs keep their order for ProcessRest.
const char kCheckOptions[] = "+a:c:di:IPp:yz:Z:";

// -i NAME[:TEXT]: the index replaces the platform index, or the program ends (status 2).
void readPlatformIndex(const char* text) {
    Str whole(text);
    Str name = whole;
    Str after;
    int colon = whole.index(':', 0);
    if (colon >= 0) {
        after = whole.after(colon);
        if (!after.empty())
            name = whole.before(colon);
    }
    OperationInfo index(name);
    if (!index.IsValid()) {
        std::fprintf(stderr, "Error processing index file `%s' (%s).\n", name.chars(),
                     after.chars());
        std::exit(2);
    }
    argInfo.platformIndex = index;
    dbFile << argInfo.platformIndex;
}

Str prompted(const char* prompt) {
    const char* answer = getpass(prompt);
    return Str(answer ? answer : "");
}

// -d: every type that serves the server and has no location takes its default.
void fillDefaults() {
    // setPath may append chained types: walk by index and re-read the length.
    for (int i = 0; i < InstallType::entries().length(); ++i) {
        InstallType type(i);
        if (type.validFor() == 2 || !type.myPath().empty() || type.myDefault().empty())
            continue;
        type.setPath(Str(type.myDefault()));
        dbFile << "server set default for " << type << std::endl;
    }
}

// -p PREFIX[!]: absolute locations outside the prefix are moved below it; with '!' only
// their last component is kept.
void applyPrefix(Str prefix) {
    bool baseNames = prefix.length() > 0 && prefix.chars()[prefix.length() - 1] == '!';
    if (baseNames)
        prefix = Str(prefix.chars(), prefix.length() - 1);
    for (int i = 0; i < InstallType::entries().length(); ++i) {
        InstallType type(i);
        const Str& path = type.myPath();
        if (path.empty() || path.chars()[0] != '/' ||
            std::strncmp(path.chars(), prefix.chars(), prefix.length()) == 0)
            continue;
        Str text = baseNames ? BaseName(path) : path;
        Str moved = prefix;
        if (text.chars()[0] != '/')
            moved += "/";
        moved += text;
        // Setting the location again must not drop a forced re-installation.
        if (type.forceInstall())
            moved += "!";
        type.setPath(moved);
        dbFile << "server set prefix for " << type << std::endl;
    }
}

} // namespace

void serverCliUsage() {
    std::fprintf(stderr, "%s\n", svrinst_cli_usage);
    std::exit(2);
}

int zevGetArgs(int argc, char** argv) {
    argInfo.phase = PHASE_SERVER;
    argInfo.extraValue = 5;
    argInfo.noConfirm = 0;
    if (argc > 0 && argv && argv[0]) {
        Str program(argv[0]);
        int slash = program.index('/', -1);
        argInfo.progname = slash < 0 ? program : Str(program.after(slash));
    }

    refuseUnlessRoot();

    bool defaults = false;
    Str prefix;
    optind = 0; // glibc: start a fresh scan of a new vector
    int c;
    while ((c = getopt(argc, argv, kCheckOptions)) != -1) {
        switch (c) {
        case 'I':
            argInfo.installPassword = prompted("installation password: ");
            break;
        case 'P':
            argInfo.rootPassword = prompted("root's password: ");
            break;
        case 'Z':
            if (optarg[0] != '\0')
                argInfo.config.addData(optarg);
            break;
        case 'a':
            argInfo.host = optarg;
            argInfo.config.define("generic", "ZEV_NAME", optarg);
            break;
        case 'c': {
            Str media;
            if (mediaArgumentRefused(optarg, media))
                serverCliUsage();
            argInfo.media.reset(media, PHASE_NONE);
            break;
        }
        case 'd':
            defaults = true;
            break;
        case 'i':
            readPlatformIndex(optarg);
            break;
        case 'p':
            prefix = optarg;
            break;
        case 'y':
            argInfo.noConfirm = 1;
            break;
        case 'z':
            if (readableConfigFile(optarg))
                argInfo.config = Configuration(Str(optarg));
            break;
        default:
            dbFile << "Unknown option was passed: " << unknownOptionLetter(c) << std::endl;
            serverCliUsage();
        }
    }

    if (!argInfo.media.hasHostObject()) {
        std::fputs("Error: no cdrom path specified.\n", stderr);
        serverCliUsage();
    }
    ProcessRest(argc, argv);
    if (!argInfo.platformIndex.IsValid()) {
        std::fputs("Error: no valid index file found in cdrom directory.\n", stderr);
        serverCliUsage();
    }
    if (defaults)
        fillDefaults();
    if (!prefix.empty())
        applyPrefix(prefix);
    return 1;
}
