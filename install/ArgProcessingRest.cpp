// ArgProcessingRest.cpp: ProcessRest, the arguments after the options: variables
// (@NAME@=value), install-type locations (NAME=value) and install host names.
#include "install/Args.h"

#include "install/DebugLog.h"
#include "install/PasswordArguments.h"
#include "install/ServerBuildAnswers.h"

#include <cstring>
#include <getopt.h>
#include <ostream>

namespace {

// The platform's own install index on the media, read as "KRX.IND".
const char PLATFORM_TAG[] = "KRX";

// RP and IP go to the passwords through setDecodedPassword and are never logged. Any other name is
// logged with its value and defined in the configuration's "generic" section.
void assignVariable(const Str& name, const Str& value) {
    if (name == "RP") {
        setDecodedPassword(argInfo.rootPassword, value);
    } else if (name == "IP") {
        setDecodedPassword(argInfo.installPassword, value);
    } else {
        dbFile << "Setting " << name << " to " << value << std::endl;
        argInfo.config.define("generic", name, value);
    }
}

void assignInstallType(const Str& name, const Str& value) {
    InstallType type(name);
    type.setPath(value);
    // In the server phase a ZEV_NAME location also becomes the server host name, replacing one
    // taken from -a.
    if (argInfo.phase == PHASE_SERVER && name == "ZEV_NAME") {
        dbFile << "Setting zev name to " << value << std::endl;
        argInfo.host = value;
    }
    // The installation password arrives through the type IP; it is taken as typed, even
    // when it spells TRUE or FALSE.
    if (name == "IP" && !value.empty())
        return;
    // The tests match exactly: "TRUE" and "True" store "1", but "true" stays as typed. "X="
    // disables X and keeps the empty path.
    if (value == "FALSE" || value == "False") {
        type.setPath("0");
        type.disable();
    } else if (value == "TRUE" || value == "True") {
        type.setPath("1");
    } else if (value.empty()) {
        type.disable();
    }
}

void assignment(const Str& name, const Str& value) {
    int n = name.length();
    // A name that starts and ends with '@' is a variable, the text between the two marks, so
    // "@RP@" names RP. A lone "@" has n = 1 and passes both tests, so it is refused here.
    if (name.chars()[0] == '@' && name.chars()[n - 1] == '@') {
        if (n < 2) {
            dbFile << "Ignoring an assignment to `@', which names no variable" << std::endl;
            return;
        }
        assignVariable(Str(name.at(1, n - 2)), value);
    } else {
        assignInstallType(name, value);
    }
}

} // namespace

int ProcessRest(int argc, char** argv) {
    // The platform index is read only outside the product and patch phases, when no valid index
    // exists yet (for example no -i) and the media was reached. An invalid "KRX" index leaves the
    // old one in place.
    if (argInfo.phase != PHASE_PRODUCT && argInfo.phase != PHASE_PATCH &&
        !argInfo.platformIndex.IsValid() && argInfo.media.hasHostObject()) {
        OperationInfo index{Str(PLATFORM_TAG)};
        if (index.IsValid())
            argInfo.platformIndex = index;
    }
    // The global optind is advanced itself, so it ends at argc. BuildUpArgs keeps the starting
    // value for overwriting password arguments in argv.
    for (; optind < argc; ++optind) {
        Str arg(argv[optind]);
        int equals = arg.index('=', 0);
        // Requiring equals > 0 means "=x" is no assignment; being non-empty, it is added to the
        // host list.
        if (equals > 0) {
            Str value = arg.after(equals);
            assignment(arg.before(equals), value);
            // Only the local copies are wiped here; argv keeps the text until BuildUpArgs
            // overwrites it.
            if (carriesPassword(argv[optind])) {
                value.wipe();
                arg.wipe();
            }
        } else if (!arg.empty()) {
            dbFile << "Adding `" << arg << "' to the install host list." << std::endl;
            argInfo.hosts.put(arg);
        }
    }
    return 0;
}
