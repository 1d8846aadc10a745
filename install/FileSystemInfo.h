// FileSystemInfo.h: the file system behind a scouted location directory.
//
// The scout script sends one disk record line ("DF_DATA#dir#device#avail:unit#mount") right
// after claiming a directory; InstallHost::processDfSequence parses it into this record. The
// planning checks free space with it, and a push unpacks into its client path.
#pragma once

#include "foundation/Str.h"
#include "install/InstallHost.h"

#include <cstdint>
#include <ostream>

class FileSystemInfo {
public:
    FileSystemInfo() = default;

    /// 1 when server and client are the same host.
    int fsLocal() const { return server == client ? 1 : 0; }
    FSState getState() const { return state; }
    void setState(FSState s) { state = s; }

    Str server;          ///< the host that holds the file system
    Str client;          ///< the scouted host
    Str serverPath;      ///< the location directory as seen on the server
    Str clientPath;      ///< the location directory as seen on the client; pushes unpack here
    int64_t kbytesFree = -1; ///< free kilobytes, saturated; -1 until a record has been read
    Str serverDevice;    ///< the local device name (local file systems only)
    Str serverMountedOn; ///< the server's mount point, or the NFS exported directory
    Str mountedOn;       ///< the client's mount point, without a trailing "/"
    FSState state = FS_UNKNOWN;
};

/// Four lines: server, client, free kilobytes with device, mount points. The state is not
/// written.
std::ostream& operator<<(std::ostream& out, const FileSystemInfo& fs);
