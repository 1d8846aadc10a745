// FilePack.h: one `fp` line of an install index: a numbered file package on the media
// that installs one install type, for every architecture or for one.
//
// A plain value held in the index's Array<FilePack> and copied into queued operations.
// The install type is a position in the shared install-type table, never a pointer.
// The package's files live under the run's media path (argInfo.media), which is read
// at the time a path is asked for, not kept here.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/InstallType.h"
#include "install/Phase.h"
#include "install/PhasePrint.h"

#include <cstdint>
#include <iosfwd>

class FilePack {
public:
    // The empty file pack: kind DIST_INVALID, type -1, numbers 0. Lookups that find
    // nothing answer with it.
    FilePack();

    // An `fp` entry from the fields of its index line: fields[0] the product tag, fields[1]
    // the keyword, fields[2..6] install type, architecture, present-if-installed file,
    // kilobytes and package number (the reader's field array of OperationInfo.h, missing
    // fields empty). The empty file pack when fields[1] is not exactly "fp", or when the
    // package number is negative or beyond int (no package file has such a number). An
    // install type that no `id` line declared is added to the table, disabled.
    //
    // Both numbers are read from the field's leading decimal digits, as atoi would ("300kb"
    // is 300, "010" is 10, a non-numeric field 0), but never wrap: kilobytes saturate at
    // INT64_MAX, and a negative kilobyte count reads as 0.
    // `indexLine` is the number of the entry's line in its index (0: not known).
    FilePack(const Str& indexPath, const Str* fields, int indexLine = 0);

    // Whether `field` is a package number a file pack accepts: its leading digits (as the
    // constructor reads them) make a value from 0 to INT_MAX.
    static bool acceptsFileNo(const Str& field);

    const Str& path() const { return path_; }
    const Str& relativePath() const { return relativePath_; }
    DistKind kind() const { return kind_; }
    InstallType type() const { return type_; }
    const Str& arch() const { return arch_; }
    const Str& presentIfInstalled() const { return presentIfInstalled_; }
    int fileNo() const { return fileNo_; }
    // Never negative; INT64_MAX when the index names more than fits.
    int64_t kbytesNeeded() const { return kbytesNeeded_; }
    int IsValid() const { return kind_ != DIST_INVALID; }
    int indexLine() const { return indexLine_; }

    // The entry as the fields of its `fp` line behind tag and keyword:
    // "BIN:generic%server::512:7" for the line KRX:fp:BIN:generic%server::512:7.
    Str dump() const;

    // The package file on the run's media: "<media path>/FILE<n>.PKT".
    Str pathToImage() const;
    // Its description on the run's media: "<media path>/CFG/FILE<n>.CFG".
    Str pathToDescription() const;

private:
    Str path_;
    Str relativePath_;
    DistKind kind_;
    InstallType type_;
    Str arch_;
    Str presentIfInstalled_;
    int fileNo_;
    int64_t kbytesNeeded_;
    int indexLine_;
};

ARRAY_INSTANCE(FilePack);

// The kind's printed form ("architecture specific " ...) directly followed by the
// install type's label; no line end.
std::ostream& operator<<(std::ostream& os, const FilePack& fp);

// The file pack of the run's index (chosen by argInfo.phase) that installs `type` on
// `arch`: the first unique or generic entry of the type, or the first entry for exactly
// that architecture. Nothing found: the empty file pack.
const FilePack& findFilePack(InstallType type, const Str& arch);

// The same, preferring the "%server" variant of the architecture when `targetHost` is
// the run's server host and the "%client" variant otherwise; without a server host name
// only the plain architecture is tried.
const FilePack& findFilePackSpecific(InstallType type, const Str& arch, const Str& targetHost);
