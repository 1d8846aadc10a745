// Message.cpp - catalog messages of the platform runtime.
#include "foundation/Message.h"

#include "foundation/Any.h"
#include "foundation/Str.h"
#include "platform/Memory.h"

namespace {

// Wraps m in an any tagged with its type code and lets the runtime's generic copier fill a second
// any, whose value is the new message. A null m gives null without calling the runtime.
KRX_Types_XOpenMessage* deepCopy(const KRX_Types_XOpenMessage* m) {
    if (!m)
        return nullptr;
    any source{TC_KRX_Types_XOpenMessage, const_cast<KRX_Types_XOpenMessage*>(m)};
    any copy{TC_null, nullptr};
    _t_copy_context context{};
    _t_generic_copy(TC_any, &context, &source, &copy);
    return static_cast<KRX_Types_XOpenMessage*>(copy._value);
}

} // namespace

Message::Message() : message_(nullptr) {}

// With adopt zero the caller keeps m, and this Message holds a deep copy of its own.
Message::Message(KRX_Types_XOpenMessage* m, int adopt) : message_(adopt ? m : deepCopy(m)) {}

Message::Message(const Message& other) : message_(deepCopy(other.message_)) {}

Message::Message(const char* catalog, const char* defaultText, long number, const Array<Str>& args)
    : message_(nullptr) {
    // krx_msg_new copies the argument; the temporary string list goes with `list`.
    const Any list(args);
    message_ = krx_msg_new(catalog, defaultText, number, list.type(), list.value());
}

Message& Message::operator=(const Message& other) {
    if (this == &other)
        return *this;
    KRX_Types_XOpenMessage* copy = deepCopy(other.message_);
    krx_msg_destroy(message_);
    message_ = copy;
    return *this;
}

Message::~Message() {
    krx_msg_destroy(message_);
    message_ = nullptr;
}

void Message::add_msg(KRX_Types_XOpenMessage* m, int adopt) {
    if (!m)
        return;
    // Copying when m is the held message means seq_append reads from a separate message, not from
    // the one it is growing. For example, a message with 2 entries ends with 4.
    if (!adopt || m == message_)
        m = deepCopy(m);
    if (!message_) {
        message_ = m;
        return;
    }
    // Appends m's entries, each sizeof(KRX_Types_MessageEntry) bytes, after the held ones.
    seq_append(message_, m, sizeof(KRX_Types_MessageEntry));
    // The entries now belong to the held message; only m's shell is left.
    seq_free_buffer(m);
    mg_free(m);
}

void Message::add_msg(const Message& other) {
    add_msg(other.message_, 0);
}

char* Message::bound() const {
    return message_ ? krx_msg_bind(message_, nullptr, nullptr) : nullptr;
}

Str Message::bound_msg() const {
    // The runtime allocates the bound text; it is copied into the Str and then freed with mg_free,
    // so the result owns no runtime memory.
    char* text = bound();
    if (!text)
        return Str();
    Str result(text);
    mg_free(text);
    return result;
}

std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << message.bound_msg();
}
