// Messages.cpp - X/Open message records: creation, binding, destruction.
#include "platform/Messages.h"

#include "platform/Memory.h"

#include <string>

namespace {

// Deep copy: both texts are duplicated (a null text stays null) and the argument is copied as an
// any with a fresh copy context.
void copyEntry(_TypeCode*, const void* src, void* dst) {
    const auto* from = static_cast<const KRX_Types_MessageEntry*>(src);
    auto* to = static_cast<KRX_Types_MessageEntry*>(dst);
    to->catalog = mg_strdup(from->catalog);
    to->number = from->number;
    to->defaultText = mg_strdup(from->defaultText);
    _t_copy_context context{};
    _t_generic_copy(TC_any, &context, &from->argument, &to->argument);
}

void releaseEntry(_TypeCode*, void* data) {
    auto* entry = static_cast<KRX_Types_MessageEntry*>(data);
    mg_free(entry->catalog);
    mg_free(entry->defaultText);
    // The texts are nulled after freeing so a repeated release does not free them twice.
    entry->catalog = entry->defaultText = nullptr;
    krx_free_generic(&entry->argument, TC_any);
}

_TypeCode entryRecord{TypeKind::messageEntry,
                      "KRX::Types::MessageEntry",
                      sizeof(KRX_Types_MessageEntry),
                      nullptr,
                      copyEntry,
                      releaseEntry};
// A message is a sequence of entries; the sequence operations do the work.
_TypeCode messageRecord{
    TypeKind::sequence, "KRX::Types::XOpenMessage", sizeof(KRX_Types_XOpenMessage),
    &entryRecord,       krx_copy_sequence,          krx_release_sequence};

} // namespace

_TypeCode* const TC_KRX_Types_MessageEntry = &entryRecord;
_TypeCode* const TC_KRX_Types_XOpenMessage = &messageRecord;

KRX_Types_XOpenMessage* krx_msg_new(const char* catalog, const char* defaultText, long number,
                                    _TypeCode* argumentType, void* argumentValue) {
    // calloc zero-fills the sequence header before seq_init sets it up.
    auto* message = static_cast<KRX_Types_XOpenMessage*>(mg_calloc(sizeof(KRX_Types_XOpenMessage)));
    seq_init(message);
    KRX_Types_MessageEntry entry{};
    // Null texts become empty strings, so entries made here never hold null texts.
    entry.catalog = mg_strdup(catalog ? catalog : "");
    entry.number = number;
    entry.defaultText = mg_strdup(defaultText ? defaultText : "");
    // A null argument type becomes TC_null, which yields no formatting arguments.
    any source{argumentType ? argumentType : TC_null, argumentValue};
    _t_copy_context context{};
    _t_generic_copy(TC_any, &context, &source, &entry.argument);
    seq_add(message, &entry, sizeof entry);
    return message;
}

char* krx_msg_bind(const KRX_Types_XOpenMessage* message, void*, void*) {
    if (!message)
        return nullptr;
    std::string text;
    // Each entry is formatted on its own and ends with exactly one added '\n' unless it already
    // has one; entries "a" and "b\n" bind to "a\nb\n", and an empty entry gives "\n".
    for (unsigned long i = 0; i < message->_length; ++i) {
        const KRX_Types_MessageEntry& entry = message->entries()[i];
        char* part = krx_format(entry.defaultText, &entry.argument);
        text += part;
        mg_free(part);
        if (text.empty() || text.back() != '\n')
            text += '\n';
    }
    return mg_strdup(text.c_str());
}

void krx_msg_destroy(KRX_Types_XOpenMessage* message) {
    if (!message)
        return;
    // Frees the contents through the message type code first, then the record itself.
    krx_free_generic(message, TC_KRX_Types_XOpenMessage);
    mg_free(message);
}
