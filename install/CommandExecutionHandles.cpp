// install/CommandExecutionHandles.cpp: the texts that name a host object as the input of
// INPUT_REMOTE. A handle is a serial number from 1, never an address, so a stale or forged
// text can at worst name no host.
#include "install/CommandExecution.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Never destroyed: hosts that outlive every function-local static (the media's host in
// argInfo, which is constructed before main) forget their handles at exit.
std::map<unsigned long, const InstallHost*>& hostsByHandle() {
    static auto* table = new std::map<unsigned long, const InstallHost*>;
    return *table;
}

unsigned long lastHandle = 0;

} // namespace

Str remoteInputHandle(const InstallHost* host) {
    if (!host)
        return Str();
    for (const auto& entry : hostsByHandle()) {
        if (entry.second == host)
            return Str(std::to_string(entry.first).c_str());
    }
    hostsByHandle()[++lastHandle] = host;
    return Str(std::to_string(lastHandle).c_str());
}

InstallHost* hostForRemoteInput(const Str& handle) {
    std::string text(handle.chars(), handle.length());
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18)
        return nullptr;
    unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
    auto found = hostsByHandle().find(number);
    if (number == 0 || found == hostsByHandle().end())
        return nullptr;
    return const_cast<InstallHost*>(found->second);
}

void forgetRemoteInputHandle(const InstallHost* host) {
    for (auto it = hostsByHandle().begin(); it != hostsByHandle().end(); ++it) {
        if (it->second == host) {
            hostsByHandle().erase(it);
            return;
        }
    }
}
