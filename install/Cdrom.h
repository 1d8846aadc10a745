// Cdrom.h: the distribution media: the host that holds the media image, the image's
// directory there, the root password for reaching that host, and the host object
// through which the engine reads the index and the file packages.
//
// The Cdrom owns its host object: every reset to another host and the destructor delete
// it. While a host object is held, the stored host name equals the object's name.
// The three strings always hold the values of the last reset, reached or not.
//
// Copying a Cdrom reaches its host again (identification included), so copies are
// explicit: the run's one media lives in argInfo and only the snapshot of the argument
// state copies it.
#pragma once

#include "foundation/Str.h"
#include "install/Phase.h"
#include "install/PhasePrint.h"

class InstallHost;
struct KRX_Install_MediaInfo;

class Cdrom {
public:
    // Unreached media: empty strings, no host object.
    Cdrom();
    // Reaches `host` as reset() does; nothing in the server installer uses it.
    Cdrom(const Str& host, const Str& path, const Str& password);
    // Reaches the other media's host afresh, with a host object of its own.
    explicit Cdrom(const Cdrom& other);
    ~Cdrom();

    // Resets to the other media's host, path and password, handing on the interpreter type
    // of the host object held now. The same host name keeps the host object as it is.
    Cdrom& operator=(const Cdrom& other);

    // Stores host, path and password, then reaches the host: the same host name as the
    // object held keeps that object; an empty host name leaves the media unreached; a
    // host that cannot be reached or identified records InstallCatalog 126 against it.
    // `type` (may be null) is the host's interpreter type when known, which skips the
    // identification. PHASE_NONE stands for the run's phase. Returns 1 when the media
    // holds a host object afterwards, else 0.
    int reset(const Str& host, const Str& path, const Str& password, const char* type, Phase phase);

    // The same from the media argument "host:path" or a plain path. A host part shorter
    // than two characters ("/m", "C:/m", ":/m") means the local host and the whole text is
    // the path; otherwise the path is everything after the first ':' ("hh:/a:b" gives
    // host hh and path "/a:b").
    int reset(const Str& hostAndPath, Phase phase);

    // The same from the runtime's media description: its host and path, no password, and its
    // kind as the host's interpreter type, except "cdrom" and "tape" (exactly), which give
    // none. A null text counts as empty (a null kind: no type). Nothing in the server
    // installer uses it.
    int reset(const KRX_Install_MediaInfo& info, Phase phase);

    // The text of the install index `name` on the media, ".IND" appended unless `name`
    // already ends in it (case matters). Unreached media: "" and a warning in the debug
    // log. A missing file leaves `out` as the host's readFile left it.
    void getIndex(const Str& name, Str& out) const;
    // The media's "CONTENTS.LST" and "PATCHES.LST"; nothing in the server installer reads
    // them.
    void getContents(Str& out) const;
    void getPatches(Str& out) const;

    // "host:path" when reached, else "(null)".
    Str name() const;
    const Str& host() const { return host_; }
    const Str& path() const { return path_; }

    // The host object reading the media, null while unreached. The file-package push
    // streams packages through it; nobody else should use it.
    InstallHost* hostObject() const { return hostObj_; }
    bool hasHostObject() const { return hostObj_ != nullptr; }

private:
    void readListFile(const char* file, Str& out) const;

    Str host_;
    Str path_;
    Str password_;
    InstallHost* hostObj_;
};
