// RegistryReader.h: reading back what the stand-in objinvoke (tools/objinvoke) stored in a
// server database's registry file, and the tools' argument syntax.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct RegistryCall {
    std::string ref;
    std::string operation;
    std::string argument; // as given, lines joined by '\n'
};

// The calls of a registry file in order; a record cut short ends the list.
inline std::vector<RegistryCall> readRegistry(const std::string& path) {
    std::vector<RegistryCall> calls;
    std::ifstream in(path);
    std::string header;
    while (std::getline(in, header)) {
        std::istringstream words(header);
        std::string call;
        RegistryCall c;
        int lines = 0;
        if (!(words >> call >> c.ref >> c.operation >> lines) || call != "call")
            break;
        std::string line;
        for (int i = 0; i < lines && std::getline(in, line); ++i)
            c.argument += (i ? "\n" : "") + line;
        calls.push_back(c);
    }
    return calls;
}

// The argument of the last call of operation on ref; found says whether there was one.
inline std::string lastArgument(const std::vector<RegistryCall>& calls, const std::string& ref,
                                const std::string& operation, bool* found = nullptr) {
    std::string argument;
    bool any = false;
    for (const RegistryCall& c : calls) {
        if (c.ref == ref && c.operation == operation) {
            argument = c.argument;
            any = true;
        }
    }
    if (found)
        *found = any;
    return argument;
}

// One token of the tools' syntax: "{", "}", a word, or a string with its escapes undone.
struct ToolToken {
    bool isString = false;
    std::string text;
    bool operator==(const ToolToken& o) const { return isString == o.isString && text == o.text; }
};

// The tokens of text; ok is false when a string is left open or holds an escape other than
// \" and \\.
inline std::vector<ToolToken> toolTokens(const std::string& text, bool* ok) {
    std::vector<ToolToken> tokens;
    *ok = true;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\n' || c == '\t') {
            ++i;
        } else if (c == '{' || c == '}') {
            tokens.push_back({false, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            ToolToken t{true, ""};
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= text.size() || (text[i] != '"' && text[i] != '\\')) {
                        *ok = false;
                        return tokens;
                    }
                    d = text[i++];
                }
                t.text += d;
            }
            if (!closed)
                *ok = false;
            tokens.push_back(t);
        } else {
            ToolToken t{false, ""};
            while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t' &&
                   text[i] != '{' && text[i] != '}' && text[i] != '"')
                t.text += text[i++];
            tokens.push_back(t);
        }
    }
    return tokens;
}

// The strings among the tokens of text, in order.
inline std::vector<std::string> toolStrings(const std::string& text, bool* ok) {
    std::vector<std::string> strings;
    for (const ToolToken& t : toolTokens(text, ok)) {
        if (t.isString)
            strings.push_back(t.text);
    }
    return strings;
}
