// Configuration.h: the configuration store, its text format and its substitution.
//
// A Configuration holds the platform-dependent fragments the engine needs (shell commands,
// scripts, defaults, tables), each under a key and an interpreter type. It is a value type;
// copies are deep. The one global store is argInfo.config (install/Args.h).
//
// Entries stay sorted by key (Str compare); within a key the "generic" entry comes first and
// the others follow in ascending order of type. There is at most one entry per type and key.
//
// The text format, read line by line:
//   - empty lines and lines that begin with '#' are skipped, also inside a value;
//   - a line that begins with "%%" closes the entry being read (the rest is a comment);
//   - the first other line of an entry is its header: the type, one blank, the key;
//   - the following lines are the value.
// An entry closed with an empty type or key is dropped with a debug-log line, as is an entry
// still open when the text ends.
//
// translate() resolves at-sign references ("@Shell@") against the store for one host.
// All diagnostics go to the debug log; nothing here throws.
#pragma once

#include <istream>

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/ConfigurationItem.h"

class InstallHost;

class Configuration {
public:
    Configuration() = default;
    /// A store read from the file; empty when the file cannot be opened.
    explicit Configuration(const Str& fileName);
    /// A store read from the text.
    explicit Configuration(const char* text);
    /// A store read from the null-terminated array of pieces, joined into one text.
    explicit Configuration(const char* const* pieces);

    /// Adds the entries of the file. Returns 0 (and logs "can't open configuration file")
    /// when it cannot be opened, leaving the entries unchanged; 1 otherwise.
    int addFile(const Str& fileName);
    /// Adds the entries of a text.
    void addData(const char* text);
    /// Adds the entries of the pieces joined in order into one text (a line or an entry may
    /// run across a boundary).
    void addData(const char* const* pieces);
    /// Reads a configuration text from the stream and sets valid.
    void parse(std::istream& in);

    /// Finds the entry for exactly type and id. Returns 1 with index at its position, or 0
    /// with index at the position where such an entry must be inserted. genericIndex is the
    /// position of the id's "generic" entry, or -1 when there is none.
    int locate(const Str& type, const Str& id, int& index, int& genericIndex) const;

    /// Sets one variable given from outside. When id names an existing install type, that
    /// type's path is set instead (and the store is unchanged); otherwise the entry is added or
    /// its value replaced, and marked as given from outside (ConfigurationItem.h).
    void define(const Str& type, const Str& id, const Str& value);

    /// The text with every at-sign reference resolved for host (null: no host, the "generic"
    /// entries and no architecture parts). Unknown keys resolve to the empty text; every step
    /// is logged. References left unresolved (a loop, a text grown too large, nesting too
    /// deep) stay in the result. The installation password (@IP@) goes in last, as one
    /// single-quoted shell word that is not searched for references, or as the empty text
    /// when withInstallPassword is false (texts shown to the user).
    Str translate(const InstallHost* host, const Str& text, bool withInstallPassword = true) const;

    /// The entry a host would get for key: its type is the host's interpreter type ("generic"
    /// without a host), its value translate(host, "@key@").
    ConfigurationItem lookup(const InstallHost* host, const Str& key) const;

    /// An optional setting: whether the store holds key for host (an entry for the host's
    /// interpreter type, else the "generic" one), with value set to that entry's value
    /// translated for host. Unlike translate(host, "@key@"), a key that is not there is no news
    /// for the debug log: it leaves value alone and returns false, and the caller's default holds.
    bool findSetting(const InstallHost* host, const Str& key, Str& value) const;

    /// Every entry as "type key\nvalue\n%%\n", in store order; empty for an empty store.
    Str dump() const;

    int valid = 0;
    Str sources;
    Array<ConfigurationItem> items;

private:
    void store(const Str& type, const Str& id, const Str& value);
    /// Replaces the value (and the outside mark) of the entry for exactly type and id, or
    /// inserts the entry where locate() places it. Returns true when an entry was replaced.
    bool put(const Str& type, const Str& id, const Str& value, bool fromOutside);
    Str resolve(const InstallHost* host, const Str& interpType, const Str& name) const;
};
