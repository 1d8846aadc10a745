// Args.h: the run's argument state, InstallArgs, and the processing that fills it from
// the command line and from the dialog.
//
// One InstallArgs record, the global argInfo, holds what start-up, the command line and
// the dialog decided: phase, server name, passwords, host list, the three install indexes,
// the media, the configuration. It lives for the whole run (constructed before main,
// destroyed at exit). Install-type locations live in the install-type table, not here.
//
// Copying the record reaches the media host again (its host object is not shared), so it
// is neither copy-constructed nor assigned by accident: the one whole copy is the snapshot
// that start-up takes (snapshot()); the goodbye step restores single members.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/Cdrom.h"
#include "install/Configuration.h"
#include "install/OperationInfo.h"
#include "install/Phase.h"

class InstallArgs {
public:
    InstallArgs() = default;
    InstallArgs(const InstallArgs&) = delete;
    InstallArgs& operator=(const InstallArgs&) = delete;

    /// Makes this record a member-wise copy of `live`: strings, host list, the three
    /// indexes, the configuration and the media, whose copy reaches the media host with a
    /// host object of its own (identification included). Copying a record onto itself
    /// changes nothing.
    void snapshot(const InstallArgs& live);

    Phase phase = PHASE_NONE;
    Str progname;
    Str host;         // the server host name
    Str altHost;      // server-name override of the file-pack lookup; never set here
    Str rootPassword; // secret: never logged
    Str extraText1;
    Str extraText2;
    int extraValue = 0;
    Array<Str> hosts; // the install host list
    OperationInfo platformIndex;
    OperationInfo productIndex;
    OperationInfo patchIndex;
    Cdrom media;
    Configuration config;
    Str installPassword; // secret: never logged, dumped or shown
    Str probeFilePrefix; // cache of the probe-file prefix
    int noConfirm = 0;
};

extern InstallArgs argInfo;

/// Processes the command line into argInfo at start-up: options (-A -a -c -i -p -Q -R -z
/// -Z) in command-line order up to the first argument that is not an option (or "--"), then
/// ProcessRest, then the dialog's item arguments. Returns the item argument vector: entry 0
/// the program name, then one entry per dialog item of the run's phase (or per line of the
/// -A seed file), ended by a null pointer; its length (without the null pointer) goes to
/// *count, which is 0 when the seed file cannot be read. The vector lives until the next
/// call. An index named with -i or -Q that is not valid raises the entry-not-found
/// exception. Leaves the option index at 1. Password assignments after the options are
/// overwritten in argv once read (PasswordArguments.h).
char** BuildUpArgs(int argc, char** argv, int* count);

/// The option letter that an unknown-option line names for getopt's answer c: the letter that
/// getopt left in optopt when it answered '?' (a letter it does not know, or one whose value
/// is missing), else c itself.
char unknownOptionLetter(int c);

/// Processes argv[optind] .. argv[argc - 1]: "@NAME@=value" defines a variable (RP and IP
/// set the passwords, logging nothing), "NAME=value" sets an install type's location
/// (TRUE/True give "1", FALSE/False give "0" and disable, empty disables), anything else
/// non-empty is a host name. Reads the platform index "KRX" from the media first when none
/// is valid yet. Leaves optind at argc; returns 0.
int ProcessRest(int argc, char** argv);

/// The path when a directory of that name can be opened, else an empty Str.
Str CheckDir(const char* path);

/// The item argument vectors of BuildUpArgs, from the index of the run's phase or from a
/// seed file; `programName` becomes entry 0 and `prefix` is handed to fillInOption.
char** itemArgsFromIndex(const char* programName, const Str& prefix, int* count);
char** itemArgsFromSeedFile(const char* programName, const Str& seedFile, const Str& prefix,
                            int* count);
