// Any.cpp - typed values of the platform runtime.
#include "foundation/Any.h"

#include "foundation/Str.h"
#include "platform/Memory.h"

namespace {

// The runtime reads the copy context and never writes it; one serves every Any.
_t_copy_context anyCopyContext{};

// A temporary sequence whose elements point into the caller's values; only
// its buffer is freed, the deep copy owns copies of the elements.
template <class Element> struct TemporarySequence {
    _sequence_generic seq;
    TemporarySequence() { seq_init(&seq); }
    ~TemporarySequence() { seq_free_buffer(&seq); }
    void add(const Element& element) { seq_add(&seq, &element, sizeof element); }
};

} // namespace

Any::Any() : value_{TC_null, nullptr}, owned_(0) {}

Any::Any(void* value, _TypeCode* type, int copy) : value_{TC_null, nullptr}, owned_(0) {
    any source{type ? type : TC_null, value};
    if (copy)
        copyFrom(source);
    else
        value_ = source;
}

Any::Any(const Str& text) : value_{TC_null, nullptr}, owned_(0) {
    const char* characters = text.chars();
    any source{TC_string, &characters};
    copyFrom(source);
}

Any::Any(const Array<Str>& texts) : value_{TC_null, nullptr}, owned_(0) {
    TemporarySequence<const char*> list;
    for (int i = 0; i < texts.length(); ++i)
        list.add(texts[i].chars());
    any source{TC_KRX_Types_StringList, &list.seq};
    copyFrom(source);
}

Any::Any(const Any& other) : value_{TC_null, nullptr}, owned_(0) {
    copyFrom(other.value_);
}

Any& Any::operator=(const Any& other) {
    if (this == &other)
        return *this;
    release();
    copyFrom(other.value_);
    return *this;
}

Any::~Any() {
    release();
}

void Any::copyFrom(const any& source) {
    _t_generic_copy(TC_any, &anyCopyContext, &source, &value_);
    owned_ = 1;
}

void Any::release() {
    if (owned_)
        krx_free_generic(&value_, TC_any);
    value_ = any{TC_null, nullptr};
    owned_ = 0;
}

Any ArrayAny2Any(const Array<Any>& values) {
    TemporarySequence<any> elements;
    for (int i = 0; i < values.length(); ++i)
        elements.add(static_cast<any>(values[i]));
    Any sequence(&elements.seq, TC_ORB_any_sequence, 1);
    return sequence;
}
