// ConfigurationItem.h: one entry of the configuration store.
//
// A value type: the interpreter type ("generic" or a platform name such as "hpux10"), the
// key, and the value, whose lines are joined by '\n' with none after the last. An entry that
// a variable assignment made (Configuration::define: the command line, a seed file, the
// dialog) is marked as given from outside: its value is not shell text of the configuration
// and must pass the outside-value check before it is used (OutsideValues.h).
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

class ConfigurationItem {
public:
    ConfigurationItem() = default;
    ConfigurationItem(const Str& type, const Str& id, const Str& value, bool fromOutside = false)
        : type(type), id(id), value(value), fromOutside(fromOutside) {}

    Str type;
    Str id;
    Str value;
    bool fromOutside = false;
};

ARRAY_INSTANCE(ConfigurationItem);
