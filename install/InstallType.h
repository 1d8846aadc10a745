// InstallType.h: install types, the installable portions named by the install index.
//
// An install type is a directory location (BIN, LIB, ...) into which file packages go, or,
// when the index writes its name between at-signs, a variable the administrator chooses.
// Every type of the run lives in one static table, InstallType::data, which only grows:
// entries are appended, never removed or reordered, so a position stays valid for the whole
// run. An InstallType is just that position (-1: invalid), so every record that carries one
// sees the same, current data. An index by name beside the table answers lookups by name
// without walking the table; it keeps up with appends and with the table being emptied (tests
// start afresh that way), so the table must not be changed otherwise.
//
// Messages go to the debug log; nothing here throws.
#pragma once

#include <ostream>

#include "foundation/Array.h"
#include "foundation/Str.h"

/// One entry of the install-type table: a value type.
class InstallTypeData {
public:
    /// The table's nil record: named " bogus baby!", everything else empty or 0.
    InstallTypeData();
    /// A new entry: the name, everything else empty or 0.
    explicit InstallTypeData(const Str& name);

    /// Fills the entry from the seven fields of an index "id" line (name, label, role,
    /// architecture-part template, options, env, chain). Returns 1 when done; 0, changing
    /// nothing, when the first field names another type (a name with a leading '@' is taken
    /// as this entry's variable form).
    int initialize(const Str* fields);

    /// Sets the location: a trailing '!' is dropped and forces re-installation. For the type
    /// "IP" a non-empty value sets the run's installation password instead and nothing else.
    void setPath(const Str& value);

    /// The entry as the seven ':'-joined fields of an "id" line.
    Str dump() const;

    const Str& name() const { return name_; }
    const Str& label() const { return label_; }
    const Str& path() const { return path_; }
    const Str& defaultPath() const { return defaultPath_; }
    const Str& add() const { return add_; }
    const Array<Str>& choices() const { return choices_; }
    const Str& env() const { return env_; }
    const Str& chain() const { return chain_; }
    int enabled() const { return enabled_; }
    int variable() const { return variable_; }
    int forceInstall() const { return forceInstall_; }
    int validFor() const { return validFor_; }

    void enable() { enabled_ = 1; }
    void disable() { enabled_ = 0; }
    void setDefaultPath(const Str& value) { defaultPath_ = value; }

private:
    Str name_;
    Str label_;
    Str path_;
    Str defaultPath_;
    Str add_;
    Array<Str> choices_;
    Str env_;
    Str chain_;
    int enabled_ = 0;
    int variable_ = 0;
    int forceInstall_ = 0;
    int validFor_ = 0; // 1 server, 2 client, 3 both, 0 not declared
};

ARRAY_INSTANCE(InstallTypeData);

/// "name, label, path, validFor"
std::ostream& operator<<(std::ostream& out, const InstallTypeData& data);

class InstallType {
public:
    /// The invalid type.
    InstallType() = default;
    /// The type at a table position, unchecked.
    InstallType(int position) : index(position) {}
    /// The type of that name; a new entry is appended when there is none.
    explicit InstallType(const Str& name);

    /// Position of the first entry named name, or -1; never appends. Costs one hash lookup
    /// (and the indexing of entries appended since the last lookup), not a walk of the table.
    static int id(const Str& name);

    /// InstallTypeData::initialize on the entry; 0 for an invalid type.
    int init(const Str* fields) const;
    /// The entry's "id" fields; empty for an invalid type.
    Str dump() const;

    int enabled() const { return valid() ? entry().enabled() : 0; }
    int variable() const { return valid() ? entry().variable() : 0; }
    int forceInstall() const { return valid() ? entry().forceInstall() : 0; }

    /// Sets the location and passes it along the chain (at most 100 links; a longer chain,
    /// a cycle included, stops with "Chain loop detected! " in the debug log). Nothing for an
    /// invalid type.
    void setPath(const Str& value) const;
    /// The same for the default location alone.
    void setDefaultPath(const Str& value) const;

    const Str& myName() const { return entry().name(); }
    const Str& myLabel() const { return entry().label(); }
    const Str& myPath() const { return entry().path(); }
    const Str& myDefault() const { return entry().defaultPath(); }
    const Str& myAdd() const { return entry().add(); }
    const Array<Str>& myChoices() const { return entry().choices(); }
    const Str& myEnv() const { return entry().env(); }
    const Str& myChain() const { return entry().chain(); }
    int myId() const { return index; }
    int validFor() const { return entry().validFor(); }
    bool valid() const { return index != -1; }
    void disable() const { data[index].disable(); }

    static Array<InstallTypeData>& entries() { return data; }

    /// The table of the run.
    static Array<InstallTypeData> data;

private:
    const InstallTypeData& entry() const {
        return static_cast<const Array<InstallTypeData>&>(data)[index];
    }

    int index = -1;
};

/// "InstallType(Bogus!)" for an invalid type, else "InstallType(" entry ")".
std::ostream& operator<<(std::ostream& out, const InstallType& type);

/// The part of path from its last '/' (included) to the end; the whole path without '/'.
Str BaseName(const Str& path);

/// The dialog item argument built from an option text "-<flag><type>[:<rest>]" and the path
/// prefix (a trailing '!' selects base names of default locations): a new malloc'd text that
/// the caller frees, or option itself when it does not begin with '-'. A value the command
/// line gave the type is shown, so that the dialog sends it back: FALSE for a type turned off
/// by FALSE, else its location (empty included) with the '!' of a forced re-installation; a
/// choice menu selects it, in place of the index's choice for the same directory or as its
/// first choice when it is none of them. Values are written as DialogItemValue.h says.
char* fillInOption(char* option, const Str& prefix);

class InstallHost;

/// Refusals of install-type locations that could change what the shell does: one message
/// for each path, default or choice of a type (variables included; the installation password
/// type IP excepted) that isShellSafeValue rejects once its references are substituted for
/// host (null: no host; see OutsideValues.h). Empty when all are acceptable.
Array<Str> unsafeLocations(const InstallHost* host = nullptr);
