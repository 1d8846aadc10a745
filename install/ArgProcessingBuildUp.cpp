// ArgProcessingBuildUp.cpp: BuildUpArgs, the start-up processing of the command line:
// options in command-line order, then the remaining arguments (ProcessRest), then the
// dialog's item arguments.
#include "install/Args.h"

#include "install/ConfigData.h"
#include "install/ConfigFileCheck.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/MediaArgument.h"
#include "install/PasswordArguments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Leading '+': scanning stops at the first argument that is not an option, so the rest
// keeps its order for ProcessRest.
const char kStartupOptions[] = "+A:a:c:i:p:Q:Rz:Z:";

const char kDefaultProgramName[] = "DuzizedAruvi";

// The text before the first occurrence of `sep`, when text follows that separator;
// otherwise the whole text ("SERVER:" keeps its colon).
Str nameBeforeSeparator(const char* text, char sep) {
    Str whole(text);
    int at = whole.index(sep, 0);
    if (at < 0 || at + 1 >= whole.length())
        return whole;
    return Str(whole.before(at));
}

// Reads the index named with -i or -Q; raises entry-not-found when it is not valid.
OperationInfo readNamedIndex(const Str& name) {
    OperationInfo index(name);
    if (!index.IsValid())
        throwNoIND(argInfo.media.name(), name);
    return index;
}

} // namespace

char unknownOptionLetter(int c) {
    return static_cast<char>(c == '?' && optopt ? optopt : c);
}

char** BuildUpArgs(int argc, char** argv, int* count) {
    if (argc > 0 && argv) {
        Str program(argv[0]);
        int slash = program.index('/', -1);
        argInfo.progname = slash < 0 ? program : Str(program.after(slash));
    }
    const char* programName = argc > 0 && argv ? argInfo.progname.chars() : kDefaultProgramName;

    bool seedFileGiven = false;
    Str seedFile;
    Str prefix;
    Str otherIndex;
    bool otherIndexGiven = false;

    optind = 0;
    int c;
    while ((c = getopt(argc, argv, kStartupOptions)) != -1) {
        switch (c) {
        case 'A':
            seedFileGiven = true;
            seedFile = optarg;
            break;
        case 'a':
            if (argInfo.phase == PHASE_SERVER) {
                argInfo.host = optarg;
                argInfo.config.define("generic", "ZEV_NAME", optarg);
            } else {
                dbFile << "Don't pass -a " << optarg << std::endl;
            }
            break;
        case 'c': {
            Str media;
            if (!mediaArgumentRefused(optarg, media))
                argInfo.media.reset(media, PHASE_NONE);
            break;
        }
        case 'i': {
            Str name = nameBeforeSeparator(optarg, ':');
            argInfo.platformIndex = readNamedIndex(name);
            dbFile << argInfo.platformIndex;
            break;
        }
        case 'p':
            if (optarg[0] == '/')
                prefix = optarg;
            break;
        case 'Q':
            otherIndex = optarg;
            otherIndexGiven = true;
            break;
        case 'R':
            argInfo.config.addData(config_data);
            break;
        case 'z':
            if (readableConfigFile(optarg))
                argInfo.config = Configuration(Str(optarg));
            break;
        case 'Z':
            if (readableConfigFile(optarg))
                argInfo.config.addFile(Str(optarg));
            break;
        default: {
            char letter = unknownOptionLetter(c);
            dbFile << "Unknown option was passed: " << letter << std::endl;
            std::fprintf(stderr, "Unknown option was passed: %c\n", letter);
            break;
        }
        }
    }

    int firstRest = optind;
    ProcessRest(argc, argv);
    overwritePasswordArguments(argc, argv, firstRest);

    if (otherIndexGiven) {
        Str name = nameBeforeSeparator(otherIndex.chars(), ',');
        OperationInfo index = readNamedIndex(name);
        if (argInfo.phase == PHASE_PRODUCT)
            argInfo.productIndex = index;
        else if (argInfo.phase == PHASE_PATCH)
            argInfo.patchIndex = index;
    }

    if (argInfo.phase == PHASE_SERVER)
        InstallType(Str("ZEV_NAME")).setPath(argInfo.host);

    char** items = seedFileGiven ? itemArgsFromSeedFile(programName, seedFile, prefix, count)
                                 : itemArgsFromIndex(programName, prefix, count);
    optind = 1;
    return items;
}
