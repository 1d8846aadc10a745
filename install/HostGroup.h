// HostGroup.h: the target hosts grouped into classes by interpreter type, and the queue of
// operations that planning fills and execution runs.
//
// Entry 0 ("independent") holds every host and owns the host objects; the other entries hold
// plain references to the same objects, one class per interpreter type.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/FileSystemInfo.h"
#include "install/InstallHost.h"
#include "install/InstallOperation.h"
#include "install/InstallType.h"
#include "install/OperationQueueIndex.h"
#include "platform/krx.h"

#include <cstdint>
#include <ostream>

class HostGroup;

class HostGroupEntry {
public:
    /// The list's nil value: "BOGUS HOST", no hosts, no group.
    HostGroupEntry();
    /// A class named after the host's interpreter type, holding that host.
    HostGroupEntry(InstallHost* host, HostGroup* group);

    /// Turns one host's scout reply into states, operations and failures.
    void processScoutInfo(InstallHost& host, Str reply);
    /// Settles the read-only locations of one type on this class's hosts.
    void checkStates(const InstallType& type);

    Str name;
    Array<InstallHost*> hosts;
    Array<int> opIndices;
    HostGroup* group = nullptr;
};

ARRAY_INSTANCE(HostGroupEntry);

class HostGroup {
public:
    void addHost(InstallHost* host);
    void figureOutWhatToDo();
    void putOp(const InstallOperation& op);
    /// The position of the queued push that putOp would fold push into (multiplexing on, the
    /// same package into the same directory of the same file system), or -1. A push folded
    /// there is unpacked by that push and needs no disk space of its own.
    int pushServing(const InstallOperation& push) const;
    /// Whether the file system behind fsi has room for needed kilobytes on top of the pushes
    /// already queued on the same server and server mount point.
    int isEnoughDisk(const FileSystemInfo& fsi, int64_t needed) const;
    /// The kilobytes the queued pushes need on the file system behind fsi (same server and
    /// server mount point).
    int64_t kbytesQueued(const FileSystemInfo& fsi) const;
    void addGetFrom(const Str& other, InstallHost& host, const InstallType& type);
    Str hostArchitecture(const Str& hostName) const;
    Message* toDoMessage() const;

    /// The plan text.
    void tellToDo(std::ostream& os) const;
    /// Runs the queue. Returns 1 when every push and script it ran succeeded, else 0.
    int doToDo();
    /// Runs the queued removals and deletes the hosts of entry 0.
    void cleanUp();
    /// The host of entry 0 with that exact name, or null.
    InstallHost* getHost(const Str& name) const;

    Array<HostGroupEntry> entries;
    Array<InstallOperation> ops;

private:
    // Look-ups into ops, synced with it before each use.
    mutable OperationQueueIndex queueIndex_;
};

/// The run's host group.
extern HostGroup hostGroups;

/// Reports a progress message (not adopted).
void milestone(KRX_Types_XOpenMessage* message);
/// Planning of a PC host (never reached in the server installer).
void pcFigureOutWhatToDo(Array<Str>& paths, Array<HostGroupEntry>& entries, int hostIndex);
/// Forgets the process-wide multiplex setting so that the next putOp reads it again (tests).
void resetMultiplexSetting();
