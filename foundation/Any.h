// Any.h - a typed value of the platform runtime, as the argument of catalog messages.
//
// An Any holds a type code and the address of a value of that type, laid out
// exactly as the runtime's any record, plus whether it owns the value.  An
// owned value is a deep copy from the runtime's allocator, freed with the
// Any; an Any made with the copy flag zero only refers to the caller's value,
// which must outlive it.  Copies are always owned deep copies.
//
// The engine uses three forms: Any() (no argument), Any(Str) (one string,
// %1$s) and Any(Array<Str>) (several strings, or a list for %0$I).
#pragma once

#include "foundation/Array.h"
#include "platform/Types.h"

class Str;

class Any {
public:
    /// TC_null, no value, not owned.
    Any();
    /// With copy nonzero an owned deep copy of (type, value); with copy zero
    /// a reference to the caller's value.  A null type means TC_null.
    Any(void* value, _TypeCode* type, int copy);
    /// An owned TC_string holding a copy of the text.
    explicit Any(const Str& text);
    /// An owned TC_KRX_Types_StringList holding copies of the texts, in
    /// order; an empty array gives a list with no elements.
    explicit Any(const Array<Str>& texts);
    Any(const Any& other);
    /// Self-assignment changes nothing; otherwise the old value is freed
    /// when owned and this becomes an owned deep copy of other.
    Any& operator=(const Any& other);
    ~Any();

    _TypeCode* type() const { return value_._type; }
    void* value() const { return value_._value; }
    bool owned() const { return owned_ != 0; }
    /// The runtime's view of this value (not a copy).
    operator any() const { return value_; }

private:
    void copyFrom(const any& source);
    void release();

    any value_; // must stay first: the runtime receives its address as an any
    int owned_;
};

ARRAY_INSTANCE(Any);

/// An owned TC_ORB_any_sequence holding copies of the elements' values.
Any ArrayAny2Any(const Array<Any>& values);
