// install/CommandStarterFailures.cpp: host failures as catalog messages.
#include "install/CommandStarterFailures.h"

#include "foundation/Any.h"
#include "foundation/Message.h"
#include "install/DebugLog.h"
#include "install/HostFailure.h"
#include "install/InstallCatalogMessage.h"

namespace {

// Every recordHostFailure and recordHostText call ends here. The message is first added to
// hostFailures under host, and then its bound text is returned to the caller.
Str file(const Str& host, const Message& message) {
    hostFailures.addFailure(host, message);
    return message.bound_msg();
}

} // namespace

Str recordHostFailure(const Str& host, long number) {
    return file(host, installMessage(number));
}

Str recordHostFailure(const Str& host, long number, const Str& argument) {
    return file(host, installMessage(number, Any(argument)));
}

// The two texts are put into one array, first before second, and then filed through the array
// form.
Str recordHostFailure(const Str& host, long number, const Str& first, const Str& second) {
    Array<Str> arguments;
    arguments.put(first);
    arguments.put(second);
    return recordHostFailure(host, number, arguments);
}

Str recordHostFailure(const Str& host, long number, const Array<Str>& arguments) {
    return file(host, installMessage(number, Any(arguments)));
}

Str recordHostText(const Str& host, const Str& text) {
    return file(host, installTextMessage(text));
}
