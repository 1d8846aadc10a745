// Message.h - a catalog message of the platform runtime (X/Open form).
//
// A Message holds one runtime X/Open message, which can carry several
// catalog messages (entries) in order, or nothing (an empty Message).  It
// owns what it holds and copies deeply; all of it comes from the runtime's
// allocator.  Binding gives the text of every entry in order, each ending
// with a line end (see platform/Messages.h).
//
// A catalog message is made with krx_msg_new from a catalog's name, the
// default text of message n, n and one argument, and adopted:
//     Message m(krx_msg_new(InstallCatalog[0], InstallCatalog[93], 93,
//                           arg.type(), arg.value()), 1);
#pragma once

#include "foundation/Array.h"
#include "platform/Messages.h"

#include <ostream>

class Str;

class Message {
public:
    /// Empty.
    Message();
    /// With adopt nonzero takes m itself; otherwise holds a deep copy of m.
    /// A null m gives an empty Message.
    Message(KRX_Types_XOpenMessage* m, int adopt);
    Message(const Message& other);
    /// One entry: the catalog, the default text, the number and the texts as
    /// a string list argument, in order.
    Message(const char* catalog, const char* defaultText, long number, const Array<Str>& args);
    /// Deep copy; self-assignment changes nothing.
    Message& operator=(const Message& other);
    ~Message();

    /// The held runtime message (still owned by this Message), or null.
    KRX_Types_XOpenMessage* krx_msg() { return message_; }
    const KRX_Types_XOpenMessage* krx_msg() const { return message_; }
    bool empty() const { return message_ == nullptr; }

    /// Appends the entries of m after the held ones (an empty Message just
    /// takes m).  With adopt nonzero m is consumed; otherwise it is copied
    /// first and stays the caller's.  Adding the held message itself appends
    /// a copy of its entries.  A null m adds nothing.
    void add_msg(KRX_Types_XOpenMessage* m, int adopt);
    /// Appends a copy of other's entries; an empty other adds nothing, and
    /// adding a Message to itself doubles its entries.
    void add_msg(const Message& other);

    /// The text of all entries, freed by the caller with mg_free; null when
    /// empty.
    char* bound() const;
    /// The text as a Str; empty when the Message is empty.
    Str bound_msg() const;

private:
    KRX_Types_XOpenMessage* message_;
};

ARRAY_INSTANCE(Message);

/// Writes the bound text (nothing for an empty Message); adds no line end of
/// its own.
std::ostream& operator<<(std::ostream& out, const Message& message);
