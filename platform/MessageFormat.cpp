// MessageFormat.cpp - X/Open positional formatting of catalog texts.
#include "platform/Exceptions.h"
#include "platform/Memory.h"
#include "platform/Messages.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// One formatting argument: a typed value, or a text made up for a field that
// is not stored as text (an exception's number and time).
struct Argument {
    // A default-built Argument holds a TC_null any, so it yields no arguments and empty text; it
    // serves as "no arguments" for separators and a null krx_format argument.
    any value{TC_null, nullptr};
    std::string text;
    bool isText = false;

    static Argument of(any value) {
        Argument argument;
        argument.value = value;
        return argument;
    }
    static Argument ofText(std::string text) {
        Argument argument;
        argument.text = std::move(text);
        argument.isText = true;
        return argument;
    }
};

std::string valueText(const any& value);

std::string textOf(const Argument& argument) {
    return argument.isText ? argument.text : valueText(argument.value);
}

// A sequence whose elements are message entries is a message, which is bound as a whole rather
// than split into its entries.
bool isMessage(const _TypeCode* type) {
    return type->kind == TypeKind::sequence && type->element &&
           type->element->kind == TypeKind::messageEntry;
}

// Turns one argument into the list that %1$, %2$ ... index. A text is its own single argument; a
// null type or value gives none; an any is unwrapped; a plain sequence gives one argument per
// element; an exception gives its six fixed fields then its texts; any other kind (a string, a
// message entry, a message) is one argument.
std::vector<Argument> argumentsOf(const Argument& whole) {
    std::vector<Argument> arguments;
    if (whole.isText) {
        arguments.push_back(whole);
        return arguments;
    }
    const any& value = whole.value;
    if (!value._type || !value._value)
        return arguments;
    switch (value._type->kind) {
    case TypeKind::null:
        break;
    case TypeKind::any:
        return argumentsOf(Argument::of(*static_cast<const any*>(value._value)));
    case TypeKind::sequence: {
        if (isMessage(value._type)) {
            arguments.push_back(whole);
            break;
        }
        const auto* seq = static_cast<const _sequence_generic*>(value._value);
        _TypeCode* element = value._type->element;
        for (unsigned long i = 0; i < seq->_length; ++i)
            arguments.push_back(
                Argument::of(any{element, static_cast<char*>(seq->_buffer) + i * element->size}));
        break;
    }
    case TypeKind::exception: {
        const auto* exception = static_cast<const krx_exception*>(value._value);
        arguments.push_back(Argument::ofText(exception->typeChain ? exception->typeChain : ""));
        arguments.push_back(Argument::ofText(exception->catalog ? exception->catalog : ""));
        // Number and time are turned into decimal texts, so %3$d prints, for example, "42" through
        // the text path.
        arguments.push_back(Argument::ofText(std::to_string(exception->number)));
        arguments.push_back(Argument::ofText(exception->defaultText ? exception->defaultText : ""));
        arguments.push_back(Argument::ofText(std::to_string(exception->time)));
        // Field 6, the context, is always an empty text. For an exception with texts "cd" and
        // "idx", the list has 8 entries and %7$s gives "cd".
        arguments.push_back(Argument::ofText(""));
        for (unsigned long i = 0; i < exception->texts._length; ++i) {
            const char* text = stringListItems(&exception->texts)[i];
            arguments.push_back(Argument::ofText(text ? text : ""));
        }
        break;
    }
    default:
        arguments.push_back(whole);
        break;
    }
    return arguments;
}

std::string format(const char* text, const Argument& whole);

// Whether text is the text of the exception that whole holds, which is what is being formatted
// when an exception's text names the exception (%0$) again.
bool isOwnTextOf(const Argument& whole, const char* text) {
    if (whole.isText || !whole.value._type || !whole.value._value ||
        whole.value._type->kind != TypeKind::exception)
        return false;
    // Compares pointers, not contents: only the exception's own default-text buffer counts as its
    // own text.
    return static_cast<const krx_exception*>(whole.value._value)->defaultText == text;
}

// A brace group starting at text[at] == '{'; on success its inside and the
// position after the closing brace.
bool braceGroup(const char* text, std::size_t at, std::string& inside, std::size_t& after) {
    // Counts nesting so inner braces stay inside the group. For "{a{b}c}x" at 0, inside is "a{b}c"
    // and after is 7; with no matching close brace it fails.
    if (text[at] != '{')
        return false;
    int depth = 0;
    for (std::size_t i = at; text[i]; ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0) {
            inside.assign(text + at + 1, i - at - 1);
            after = i + 1;
            return true;
        }
    }
    return false;
}

// Expands one directive at text[at] == '%'.  Returns false for a malformed or
// unsatisfiable directive, which the caller copies as it stands.
bool directive(const char* text, std::size_t at, const Argument& whole,
               const std::vector<Argument>& arguments, std::string& out, std::size_t& after) {
    // Expects digits, then '$', then one conversion letter. For "%12$s", number is 12 and after
    // ends up at + 5.
    std::size_t i = at + 1;
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    unsigned long number = 0;
    while (std::isdigit(static_cast<unsigned char>(text[i]))) {
        number = number * 10 + static_cast<unsigned long>(text[i] - '0');
        // Capping the number stops overflow on long digit runs; such a directive is copied as it
        // stands.
        if (number > 1000000)
            return false;
        ++i;
    }
    if (text[i] != '$')
        return false;
    char conversion = text[i + 1];
    i += 2;
    const Argument* argument = nullptr;
    if (number == 0 && isOwnTextOf(whole, text) && conversion != 'I')
        return false; // the exception's text naming the exception: it would format itself
    if (number == 0)
        argument = &whole;
    else if (number <= arguments.size())
        argument = &arguments[number - 1];
    if (!argument)
        return false;
    switch (conversion) {
    case 's':
    case 'd':
    case 'M':
        // s, d and M all take the argument's text; M gets an embedded message or exception bound
        // through valueText.
        out += textOf(*argument);
        after = i;
        return true;
    case 'I': {
        std::string each, separator;
        std::size_t next = 0;
        // Needs two brace groups right after the letter, the per-element text and then the
        // separator; otherwise the directive is copied.
        if (!braceGroup(text, i, each, next) || !braceGroup(text, next, separator, after))
            return false;
        const Argument noArguments;
        std::vector<Argument> elements = argumentsOf(*argument);
        for (std::size_t e = 0; e < elements.size(); ++e) {
            if (e > 0)
                out += format(separator.c_str(), noArguments);
            // Each element becomes whole for the inner text, so %1$s there is the element itself
            // when it is a string. Over the list "a", "b", "%0$I{[%1$s]}{; }" gives "[a]; [b]".
            // The separator is formatted with no arguments, so only %% is expanded in it.
            out += format(each.c_str(), elements[e]);
        }
        return true;
    }
    default:
        return false;
    }
}

// Formats text; in it %1$s... are the arguments of whole, %0$... is whole.
std::string format(const char* text, const Argument& whole) {
    std::vector<Argument> arguments = argumentsOf(whole);
    std::string out;
    for (std::size_t i = 0; text[i];) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        // Safe to read text[i + 1]: text[i] is '%', not NUL, so the next byte exists.
        if (text[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t after = 0;
        if (directive(text, i, whole, arguments, out, after))
            i = after;
        else
            out += text[i++];
    }
    return out;
}

std::string withoutFinalLineEnd(std::string text) {
    // Drops only one final '\n'.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string valueText(const any& value) {
    if (!value._type || !value._value)
        return "";
    switch (value._type->kind) {
    case TypeKind::null:
        return "";
    case TypeKind::string: {
        // A string value stores a char* at _value; a null char* gives an empty text.
        const char* text = *static_cast<char* const*>(value._value);
        return text ? text : "";
    }
    case TypeKind::any:
        return valueText(*static_cast<const any*>(value._value));
    case TypeKind::messageEntry: {
        const auto* entry = static_cast<const KRX_Types_MessageEntry*>(value._value);
        return format(entry->defaultText ? entry->defaultText : "", Argument::of(entry->argument));
    }
    case TypeKind::sequence: {
        if (isMessage(value._type)) {
            // _value is non-null here, so krx_msg_bind returns a text. Its final line end is
            // removed, so "a\nb\n" becomes "a\nb".
            char* bound = krx_msg_bind(static_cast<const KRX_Types_XOpenMessage*>(value._value),
                                       nullptr, nullptr);
            std::string text = bound;
            mg_free(bound);
            return withoutFinalLineEnd(text);
        }
        std::string text;
        const char* separator = "";
        for (const Argument& element : argumentsOf(Argument::of(value))) {
            text += separator;
            text += textOf(element);
            separator = ", ";
        }
        return text;
    }
    case TypeKind::exception: {
        const auto* exception = static_cast<const krx_exception*>(value._value);
        // An exception's text is its default text formatted with the exception as whole, so %1$s
        // is its type chain and %7$s its first text.
        return format(exception->defaultText ? exception->defaultText : "", Argument::of(value));
    }
    }
    // Kinds not handled above give an empty text.
    return "";
}

} // namespace

char* krx_format(const char* defaultText, const any* argument) {
    // A null argument formats with no arguments, so only %% and plain text survive; a null default
    // text is formatted as empty.
    Argument whole = argument ? Argument::of(*argument) : Argument();
    return mg_strdup(format(defaultText ? defaultText : "", whole).c_str());
}

char* krx_value_text(const any* value) {
    return mg_strdup(value ? valueText(*value).c_str() : "");
}
