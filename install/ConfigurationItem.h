// ConfigurationItem.h: one entry of the configuration store.
//
// A value type: the interpreter type ("generic" or a platform name such as "hpux10"), the
// key, and the value, whose lines are joined by '\n' with none after the last.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

class ConfigurationItem {
public:
    ConfigurationItem() = default;
    ConfigurationItem(const Str& type, const Str& id, const Str& value)
        : type(type), id(id), value(value) {}

    Str type;
    Str id;
    Str value;
};

ARRAY_INSTANCE(ConfigurationItem);
