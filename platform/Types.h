// Types.h - the runtime's typed values: type codes, the any record and sequences.
//
// A value of a type lives in storage of that type's size: a string is a
// char* (so an any of TC_string holds the address of a char*), a sequence is
// its {maximum, length, buffer} header, an any is the any record itself.  A
// deep copy (_t_generic_copy) gives the destination storage of its own from
// mg_malloc; krx_free_generic releases everything a value holds but not the
// storage of the value itself.
#pragma once

#include <cstddef>

struct _TypeCode;

/// The runtime's typed value: a type code and the address of a value of that
/// type (null for TC_null).
struct any {
    _TypeCode* _type;
    void* _value;
};

/// A sequence header; the buffer holds _length elements of one type and has
/// room for _maximum.  Buffers come from mg_malloc.
struct _sequence_generic {
    unsigned long _maximum;
    unsigned long _length;
    void* _buffer;
};

/// Elements are char* texts owned by the sequence when it is part of a value.
using KRX_Types_StringList = _sequence_generic;
/// Elements are any records.
using ORB_any_sequence = _sequence_generic;

/// Scratch record that every deep copy takes; callers pass it zero-filled.
struct _t_copy_context {
    void* reserved[4];
};

enum class TypeKind { null, string, any, sequence, messageEntry, exception };

/// A type code: how big a value is and how to copy and release one.
struct _TypeCode {
    TypeKind kind;
    const char* name;
    std::size_t size;   // bytes of one value
    _TypeCode* element; // element type of a sequence, else null
    // Deep-copies the value at src into the (uninitialised) storage at dst.
    void (*copy)(_TypeCode* type, const void* src, void* dst);
    // Releases what the value at data holds, not the storage at data.
    void (*release)(_TypeCode* type, void* data);
};

extern _TypeCode* const TC_null;
extern _TypeCode* const TC_string;
extern _TypeCode* const TC_any;
extern _TypeCode* const TC_KRX_Types_StringList;
extern _TypeCode* const TC_ORB_any_sequence;

/// The copy and release operations of every sequence type (elements by the
/// element type code).
void krx_copy_sequence(_TypeCode* type, const void* src, void* dst);
void krx_release_sequence(_TypeCode* type, void* data);

/// Deep-copies the value of the given type at src into dst.  With TC_any,
/// src and dst are any records and dst gets a freshly allocated value.
void _t_generic_copy(_TypeCode* type, _t_copy_context* context, const void* src, void* dst);
/// Releases what the value of the given type at data holds.  With TC_any the
/// any's value storage is freed too and the any becomes {TC_null, null}.
void krx_free_generic(void* data, _TypeCode* type);

/// An empty sequence (no buffer).
void seq_init(_sequence_generic* seq);
/// Appends a copy of one element's bytes, growing the buffer as needed.
void seq_add(_sequence_generic* seq, const void* element, std::size_t elementSize);
/// Moves the elements of src to the end of dst; src is left empty but keeps
/// its buffer for seq_free_buffer.
void seq_append(_sequence_generic* dst, _sequence_generic* src, std::size_t elementSize);
/// Frees the buffer only (not what the elements point to) and empties seq.
void seq_free_buffer(_sequence_generic* seq);

/// The elements of a string list.
inline char** stringListItems(const KRX_Types_StringList* list) {
    return static_cast<char**>(list->_buffer);
}

/// A media description as the runtime gives it: the kind of media ("cdrom", "tape", or the
/// interpreter type of the host that holds an image), that host, and the image's directory
/// there. The texts belong to whoever made the description.
struct KRX_Install_MediaInfo {
    char* kind;
    char* host;
    char* path;
};
