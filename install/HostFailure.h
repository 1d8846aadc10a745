// HostFailure.h - the failures collected per target host during a check step.
//
// A HostFailure is one host's entry: the host name as the reporting code gave
// it and a Message that begins with InstallCatalog 93 (" Host %1$s:") and
// then holds every failure filed for that host, in order.  A warning is filed
// and shown like a failure but leaves nothing out of the plan (a transfer that
// will be attempted anyway).  HostFailures keeps one entry per host in the
// order of each host's first failure or warning; the run's
// instance, hostFailures (DebugLog.h), is filled by the check step and
// emptied by the clean-up after each installation attempt (by assigning an
// empty list to failures).  Everything is held by value and copied deeply.
#pragma once

#include "foundation/Array.h"
#include "foundation/Message.h"
#include "foundation/Str.h"

#include <ostream>

class HostFailure {
public:
    /// The nil value: no host, an empty Message, nothing left out.
    HostFailure() = default;
    /// Starts the host's Message with message 93 naming the host, then adds
    /// a copy of the first failure, which leaves something out unless it is
    /// a warning.
    HostFailure(const Str& host, const Message& first, bool firstLeavesOut = true);

    Str host;
    Message msg;
    /// Whether a failure (not only warnings) was filed for the host: something that was asked
    /// for on the host is left out.
    bool leavesOut = false;
};

ARRAY_INSTANCE(HostFailure);

class HostFailures {
public:
    /// Files msg under host (exact name comparison): appended to the host's
    /// entry, or a new entry at the end.  Logs "Adding Failure for host "
    /// host ": " and the bound text to the debug log.
    void addFailure(const Str& host, const Message& msg);
    /// Files msg under host as addFailure does, as a warning: it leaves nothing out.
    void addWarning(const Str& host, const Message& msg);
    /// Whether a failure, not only warnings, is on the list: the run leaves out something it
    /// was asked for.
    bool leaveOut() const;
    /// A new Message for the caller to delete: empty when there are no
    /// failures, else message 92 followed by every host's Message in order.
    Message* message() const;
    /// Writes message() and a line end (only the line end when there are
    /// no failures).
    void logReasons(std::ostream& out) const;
    /// The runtime message of host's entry (still owned by the entry; the
    /// caller may extend it), or null when the host has no failures.
    KRX_Types_XOpenMessage* host_msg(const Str& host);

    Array<HostFailure> failures;

private:
    void file(const Str& host, const Message& msg, bool leavesOut);
};

/// Raises the entry-not-found exception for an install index that is not
/// valid (message 149 with the media name and the index name) and does not
/// return.  With no exception frame open the run ends there: the message on
/// standard error, exit status 1.
[[noreturn]] void throwNoIND(const Str& mediaName, const Str& indexName);
