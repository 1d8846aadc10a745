// Types.cpp - type codes of the basic values, deep copy and release, sequences.
#include "platform/Types.h"

#include "platform/Memory.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Used by the null type, whose values hold nothing, so copying and releasing do no work.
void copyNothing(_TypeCode*, const void*, void*) {}
void releaseNothing(_TypeCode*, void*) {}

// The destination gets its own duplicate of the text from mg_strdup, so the source and the copy
// can be released separately.
void copyString(_TypeCode*, const void* src, void* dst) {
    *static_cast<char**>(dst) = mg_strdup(*static_cast<char* const*>(src));
}

// Frees the text the char* points to and clears the pointer; the char* itself stays in the
// caller's storage.
void releaseString(_TypeCode*, void* data) {
    char** text = static_cast<char**>(data);
    mg_free(*text);
    *text = nullptr;
}

// An any with no type is copied as TC_null; value storage is allocated and deep-copied only when
// the source has a value and its type a nonzero size, so a TC_null any copies to {TC_null, null}.
void copyAny(_TypeCode*, const void* src, void* dst) {
    const any* from = static_cast<const any*>(src);
    any* to = static_cast<any*>(dst);
    to->_type = from->_type ? from->_type : TC_null;
    to->_value = nullptr;
    if (from->_value && to->_type->size > 0) {
        to->_value = mg_calloc(to->_type->size);
        to->_type->copy(to->_type, from->_value, to->_value);
    }
}

// Releases what the value holds through its own type code and frees the value's storage, then
// resets the any to {TC_null, null} even when it held no value.
void releaseAny(_TypeCode*, void* data) {
    any* value = static_cast<any*>(data);
    if (value->_value) {
        value->_type->release(value->_type, value->_value);
        mg_free(value->_value);
    }
    value->_type = TC_null;
    value->_value = nullptr;
}

// Address of an element in a buffer of fixed-size elements: with size 8, index 2 lies at byte 16.
char* elementAt(const _sequence_generic* seq, std::size_t size, unsigned long index) {
    return static_cast<char*>(seq->_buffer) + index * size;
}

} // namespace

// The copy's buffer holds exactly the source's length (maximum equals length), with each element
// deep-copied by the element type; an empty source gives a null buffer.
void krx_copy_sequence(_TypeCode* type, const void* src, void* dst) {
    const _sequence_generic* from = static_cast<const _sequence_generic*>(src);
    _sequence_generic* to = static_cast<_sequence_generic*>(dst);
    _TypeCode* element = type->element;
    to->_maximum = from->_length;
    to->_length = from->_length;
    to->_buffer = nullptr;
    if (from->_length == 0)
        return;
    to->_buffer = mg_calloc(from->_length * element->size);
    for (unsigned long i = 0; i < from->_length; ++i)
        element->copy(element, elementAt(from, element->size, i), elementAt(to, element->size, i));
}

void krx_release_sequence(_TypeCode* type, void* data) {
    _sequence_generic* seq = static_cast<_sequence_generic*>(data);
    _TypeCode* element = type->element;
    for (unsigned long i = 0; i < seq->_length; ++i)
        element->release(element, elementAt(seq, element->size, i));
    seq_free_buffer(seq);
}

namespace {

// The sequence records name their element type, so the shared sequence copy and release functions
// reach the element's size and operations through it.
_TypeCode nullRecord{TypeKind::null, "null", 0, nullptr, copyNothing, releaseNothing};
_TypeCode stringRecord{TypeKind::string, "string",   sizeof(char*),
                       nullptr,          copyString, releaseString};
_TypeCode anyRecord{TypeKind::any, "any", sizeof(any), nullptr, copyAny, releaseAny};
_TypeCode stringListRecord{TypeKind::sequence, "KRX::Types::StringList", sizeof(_sequence_generic),
                           &stringRecord,      krx_copy_sequence,        krx_release_sequence};
_TypeCode anySequenceRecord{TypeKind::sequence, "ORB::any_sequence", sizeof(_sequence_generic),
                            &anyRecord,         krx_copy_sequence,   krx_release_sequence};

} // namespace

_TypeCode* const TC_null = &nullRecord;
_TypeCode* const TC_string = &stringRecord;
_TypeCode* const TC_any = &anyRecord;
_TypeCode* const TC_KRX_Types_StringList = &stringListRecord;
_TypeCode* const TC_ORB_any_sequence = &anySequenceRecord;

void _t_generic_copy(_TypeCode* type, _t_copy_context*, const void* src, void* dst) {
    type->copy(type, src, dst);
}

void krx_free_generic(void* data, _TypeCode* type) {
    if (data)
        type->release(type, data);
}

void seq_init(_sequence_generic* seq) {
    seq->_maximum = 0;
    seq->_length = 0;
    seq->_buffer = nullptr;
}

namespace {

// Capacity starts at 4 and doubles: maximum 4 and wanted 5 give 8. Once doubling would pass
// ULONG_MAX/2 it jumps to exactly wanted, and a byte count beyond SIZE_MAX ends the program.
void reserve(_sequence_generic* seq, unsigned long wanted, std::size_t elementSize) {
    if (wanted <= seq->_maximum)
        return;
    unsigned long grown = seq->_maximum < 4 ? 4 : seq->_maximum;
    while (grown < wanted)
        grown = grown > ULONG_MAX / 2 ? wanted : grown * 2;
    if (elementSize && grown > SIZE_MAX / elementSize) {
        std::fprintf(stderr, "krx: sequence too long\n");
        std::abort();
    }
    seq->_buffer = mg_realloc(seq->_buffer, grown * elementSize);
    seq->_maximum = grown;
}

} // namespace

// Copies only the element's bytes; for a char* element the text stays shared with the caller.
void seq_add(_sequence_generic* seq, const void* element, std::size_t elementSize) {
    reserve(seq, seq->_length + 1, elementSize);
    std::memcpy(elementAt(seq, elementSize, seq->_length), element, elementSize);
    ++seq->_length;
}

// One reserve for the combined length, then one memcpy; dst == src and an empty src return at
// once.
void seq_append(_sequence_generic* dst, _sequence_generic* src, std::size_t elementSize) {
    if (src == dst || src->_length == 0)
        return;
    reserve(dst, dst->_length + src->_length, elementSize);
    std::memcpy(elementAt(dst, elementSize, dst->_length), src->_buffer,
                src->_length * elementSize);
    dst->_length += src->_length;
    src->_length = 0;
}

void seq_free_buffer(_sequence_generic* seq) {
    mg_free(seq->_buffer);
    seq_init(seq);
}
