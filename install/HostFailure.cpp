// HostFailure.cpp - the failures collected per target host; the invalid-index exception.
#include "install/HostFailure.h"

#include "install/DebugLog.h"
#include "install/InstallCatalog.h"
#include "install/InstallCatalogMessage.h"
#include "platform/Exceptions.h"

#include <ctime>

namespace {

// The exception's type chain as one colon-separated string, passed unchanged to the exception
// constructor.
const char* const kEntryNotFoundChain =
    "Exception:UserException:SysAdminException::ExException:SysAdminException::ExInvalid:"
    "SysAdminException::ExNotFound:SysAdminException::ExEntryNotFound";

} // namespace

HostFailure::HostFailure(const Str& hostName, const Message& first, bool firstLeavesOut)
    : host(hostName), msg(installMessage(93, Any(hostName))), leavesOut(firstLeavesOut) {
    // Message 93 goes in first, so the host line comes before the first failure.
    msg.add_msg(first);
}

void HostFailures::addFailure(const Str& host, const Message& msg) {
    file(host, msg, true);
}

void HostFailures::addWarning(const Str& host, const Message& msg) {
    file(host, msg, false);
}

bool HostFailures::leaveOut() const {
    for (int i = 0; i < failures.length(); ++i) {
        if (failures[i].leavesOut)
            return true;
    }
    return false;
}

void HostFailures::file(const Str& host, const Message& msg, bool leavesOut) {
    // The bound text ends with its own line end; an empty message still ends the line.
    Str text = msg.bound_msg();
    dbFile << "Adding Failure for host " << host << ": " << text;
    // A text that already ends in "\n" only gets a flush, and any other text, including "", gets
    // std::endl, so each filing ends exactly one log line.
    if (text.empty() || text.chars()[text.length() - 1] != '\n')
        dbFile << std::endl;
    else
        dbFile.flush();
    // Host names are compared exactly, so "srv" and "SRV" become separate entries.
    for (int i = 0; i < failures.length(); ++i) {
        if (failures[i].host == host) {
            failures[i].msg.add_msg(msg);
            // The flag only ever turns on, so a warning filed after a failure cannot clear it,
            // while a failure filed after warnings sets it.
            failures[i].leavesOut = failures[i].leavesOut || leavesOut;
            return;
        }
    }
    failures.put(HostFailure(host, msg, leavesOut));
}

Message* HostFailures::message() const {
    Message* all = new Message;
    // Even when empty, the result is a new Message that the caller must delete.
    if (failures.length() == 0)
        return all;
    all->add_msg(installMessage(92));
    for (int i = 0; i < failures.length(); ++i)
        all->add_msg(failures[i].msg);
    return all;
}

void HostFailures::logReasons(std::ostream& out) const {
    Message* all = message();
    out << *all << std::endl;
    // message() gives its result to the caller, so it is deleted once written.
    delete all;
}

KRX_Types_XOpenMessage* HostFailures::host_msg(const Str& host) {
    for (int i = 0; i < failures.length(); ++i)
        if (failures[i].host == host)
            return failures[i].msg.krx_msg();
    return nullptr;
}

void throwNoIND(const Str& mediaName, const Str& indexName) {
    // Uses catalog entry 0, message 149 with its text, the current time and the empty context,
    // with the media name and the index name as the message's arguments.
    krx_exception* exception = _create_SysAdminException_ExEntryNotFound(
        kEntryNotFoundChain, InstallCatalog[0], 149, InstallCatalog[149], std::time(nullptr),
        &emptyContext, mediaName.chars(), indexName.chars());
    // Logged before eh_throw, which does not return.
    dbFile << "the passed index file " << indexName << " is invalid." << std::endl;
    eh_throw(exception);
}
