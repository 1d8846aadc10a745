// InstallHost.cpp: construction, access and scout states of a target host.
#include "install/InstallHost.h"

#include "install/Args.h"
#include "install/CommandExecution.h"
#include "install/CommandStarterFailures.h"
#include "install/DebugLog.h"

InstallHost::InstallHost(const Str& name, const char* type, const char* password,
                         AccessMethod access)
    : name(name), type(type ? type : ""), accessMethod(access),
      hostPassword(password ? password : "") {
    // This logs this->type, not the parameter, so a null type prints as the empty text.
    dbFile << "Constructing InstallHost host: " << name << " type " << this->type << '\n';
}

// scoutSelected, scoutCreated, refusedLocations and the buffered-read fields are not listed, so a
// copy starts them at their defaults.
InstallHost::InstallHost(const InstallHost& other)
    : name(other.name), type(other.type), engineThere(other.engineThere),
      pcComponent(other.pcComponent), accessMethod(other.accessMethod),
      hostPassword(other.hostPassword), states(other.states), refusedTypes(other.refusedTypes) {}

InstallHost& InstallHost::operator=(const InstallHost& other) {
    // The same fields as the copy constructor are assigned; the target keeps its own scout lists
    // and buffered-read fields.
    if (this != &other) {
        name = other.name;
        type = other.type;
        engineThere = other.engineThere;
        pcComponent = other.pcComponent;
        accessMethod = other.accessMethod;
        hostPassword = other.hostPassword;
        states = other.states;
        refusedTypes = other.refusedTypes;
    }
    return *this;
}

InstallHost::~InstallHost() {
    // The read still in progress is ended before the host forgets its remote input handle.
    cleanupBufferedReadStuff();
    forgetRemoteInputHandle(this);
}

void InstallHost::runCommand(const Str& command, const Str& input, Str& output, Str& error,
                             InputType inputType) const {
    // access() and password() are resolved on every call, so a change to the run's root password
    // reaches every later command on an ACCESS_DEFAULT host.
    commandOnHost(name, remoteWrapper(command), access(), password().chars(), input, output, error,
                  inputType);
}

Str InstallHost::remoteWrapper(const Str& command) const {
    return genericRemoteWrapper(command);
}

AccessMethod InstallHost::access() const {
    if (accessMethod != ACCESS_DEFAULT)
        return accessMethod;
    // An ACCESS_DEFAULT host gives ACCESS_TRUSTED_HOST while the run's root password is empty, and
    // ACCESS_ROOT_PASSWORD once one is set.
    return argInfo.rootPassword.empty() ? ACCESS_TRUSTED_HOST : ACCESS_ROOT_PASSWORD;
}

const Str& InstallHost::password() const {
    return accessMethod != ACCESS_DEFAULT ? hostPassword : argInfo.rootPassword;
}

FSState InstallHost::getState(InstallType installType) const {
    int index = installType.myId();
    // A negative id or one past the list reads as FS_UNKNOWN without growing the list.
    if (index >= 0 && index < states.length())
        return states[index];
    return FS_UNKNOWN;
}

void InstallHost::setState(InstallType installType, FSState state) {
    int index = installType.myId();
    if (index < 0)
        return;
    // Example: with two states and index 4, FS_UNKNOWN is put at 2, 3 and 4, and then 4 is
    // overwritten.
    while (states.length() <= index)
        states.put(FS_UNKNOWN);
    states[index] = state;
}

int InstallHost::checkPath(const Str& path, InstallType installType) const {
    // A PC component host accepts any path, even an empty one.
    if (pcComponent == 1)
        return 1;
    if (path.empty())
        return 0;
    if (path.chars()[0] == '/')
        return 1;
    // A path such as "C:\x" passes only on a host whose type begins with "w32-"; on any other host
    // it counts as relative.
    if (path.length() >= 2 && path.chars()[1] == ':' && type.length() >= 4 &&
        std::string(type.chars(), 4) == "w32-")
        return 1;
    Array<Str> arguments;
    arguments.put(path);
    arguments.put(installType.myLabel());
    // Unlike an empty path, a relative one files message 96 with the path and the type's label for
    // the host.
    recordHostFailure(name, 96, arguments);
    return 0;
}

Str InstallHost::archSpecificPart(InstallType installType) const {
    return argInfo.config.translate(this, installType.myAdd());
}
