// PasswordArguments.cpp: recognising, masking and overwriting password arguments.
#include "install/PasswordArguments.h"

#include <cstring>

namespace {

struct PasswordName {
    const char* prefix;
    const char* shown;
};

// Checked in order and matched as prefixes of the argument; "@IP@=value" never matches "IP=",
// because that prefix must start the argument.
const PasswordName kPasswordNames[] = {
    {"@RP@=", "<root password>"},
    {"@IP@=", "<install key>"},
    {"IP=", "<install key>"},
};

// The name the argument begins with, or null.
const PasswordName* passwordName(const char* argument) {
    if (argument == nullptr)
        return nullptr;
    for (const PasswordName& name : kPasswordNames) {
        // Comparing only the prefix's length makes this a prefix test, and a case-sensitive one:
        // "ip=x" does not match.
        if (std::strncmp(argument, name.prefix, std::strlen(name.prefix)) == 0)
            return &name;
    }
    return nullptr;
}

} // namespace

bool carriesPassword(const char* argument) {
    return passwordName(argument) != nullptr;
}

Str loggedArgument(const char* argument) {
    const PasswordName* name = passwordName(argument);
    // "@RP@=abc" is logged as "@RP@=<root password>".
    if (name != nullptr)
        return Str(name->prefix) + name->shown;
    return Str(argument ? argument : "");
}

void overwritePasswordArguments(int argc, char** argv, int first) {
    if (argv == nullptr)
        return;
    // A negative first is treated as 0.
    for (int i = first < 0 ? 0 : first; i < argc; ++i) {
        const PasswordName* name = passwordName(argv[i]);
        if (name == nullptr)
            continue;
        // Only the characters after the prefix are overwritten, up to the terminator: "@IP@=abc"
        // becomes "@IP@=xxx".
        char* value = argv[i] + std::strlen(name->prefix);
        std::memset(value, 'x', std::strlen(value));
    }
}
