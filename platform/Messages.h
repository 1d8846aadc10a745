// Messages.h - X/Open catalog messages of the runtime.
//
// A KRX_Types_XOpenMessage is a sequence of message entries, each naming its
// catalog, its number, its default text and one argument.  The message owns
// its entries and everything they point to (mg_malloc storage); it is freed
// with krx_msg_destroy.  Catalog texts are not localised: binding always uses
// the default text.
//
// Formatting directives in a default text:
//   %%          a percent sign
//   %n$s        argument n (1, 2, ...) as text
//   %0$I{f}{s}  the list argument: f formatted once per element, where %1$s
//               is the element, with s between two elements
//   %0$M        the argument as an embedded message (an exception or a
//               message is bound, a string is used as it stands)
// The arguments of an entry come from its one any: none for TC_null, the
// string for TC_string, the elements in order for a string list or an any
// sequence, and the fields for an exception (see Exceptions.h).  Argument 0
// is the whole any.  A directive naming an argument that is not there is
// copied into the text unchanged, so the fault shows.
#pragma once

#include "platform/Types.h"

struct KRX_Types_MessageEntry {
    char* catalog;
    long number;
    char* defaultText;
    any argument; // owned deep copy
};

struct KRX_Types_XOpenMessage : _sequence_generic {
    KRX_Types_MessageEntry* entries() const {
        return static_cast<KRX_Types_MessageEntry*>(_buffer);
    }
};

extern _TypeCode* const TC_KRX_Types_MessageEntry;
extern _TypeCode* const TC_KRX_Types_XOpenMessage;

/// A new message of one entry holding copies of the texts and of the
/// argument (type and value; a null type means TC_null).
KRX_Types_XOpenMessage* krx_msg_new(const char* catalog, const char* defaultText, long number,
                                    _TypeCode* argumentType, void* argumentValue);
/// The text of every entry in order, each ending with a line end (one is
/// added to a text that does not already end with one).  Freed with mg_free.
/// A null message gives null.  The locale and context arguments are unused.
char* krx_msg_bind(const KRX_Types_XOpenMessage* message, void* locale, void* context);
/// Frees the message and everything it holds; null is ignored.
void krx_msg_destroy(KRX_Types_XOpenMessage* message);

/// Formats one default text with the arguments of the given any (the
/// directives above), without adding a line end.  Freed with mg_free.
char* krx_format(const char* defaultText, const any* argument);
/// The text of one value: a string as it stands, a list's elements joined by
/// ", ", a message or exception bound (without its final line end), nothing
/// for TC_null.  Freed with mg_free.
char* krx_value_text(const any* value);
