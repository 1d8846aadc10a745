// OperationInfo.h: a parsed install index (.IND): the platform's, a product's or a
// patch's description, revision, dependencies, file packages, scripts and dialog items,
// with the lookups the planning engine asks and the catalog form that registration
// stores.
//
// A value type: every list and string is owned and copied member by member. Reading
// `id`, `fp`, `script` and `gui` lines also adds install types to the shared install-type
// table, which outlives every index.
//
// The index file is a text of lines "TAG:keyword:field:field...". Every ':' ends a
// field; text after the last ':' is one more field when not empty; a line has at most
// kIndexFields fields. The first line with a non-empty tag fixes the product tag, and
// lines of any other tag are skipped silently.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/EntriesByType.h"
#include "install/FilePack.h"
#include "install/GuiItem.h"
#include "install/Script.h"

#include <functional>
#include <iosfwd>

// The most fields of one index line, tag and keyword included. The records' constructors
// receive an array of this many strings, the fields a line does not reach left empty.
enum { kIndexFields = 12 };

class OperationInfo {
public:
    // The empty, invalid index.
    OperationInfo();

    // Reads the index `name` (".IND" appended unless present) from the run's media and
    // parses it. Invalid (IsValid() == 0) when the media has no host object or the file
    // is missing, unreadable or empty.
    explicit OperationInfo(const Str& name);

    // Parses index text held in memory for the product `tag`; indexPath() is then
    // "in-memory". Nothing in the server installer reads an index this way.
    OperationInfo(const char* text, const Str& tag);

    // Reads lines until the stream ends and adds what they declare to this index. A line
    // longer than the historical 399 characters is read whole (with a debug-log line); a
    // line of more than kIndexFields fields is skipped with a debug-log line.
    void parse(std::istream& in);

    int IsValid() const { return valid_; }
    const Str& productName() const { return productName_; }
    const Str& description() const { return description_; }
    const Str& revision() const { return revision_; }
    const Str& indexPath() const { return indexPath_; }
    const Str& patchProductName() const { return patchProductName_; }
    const Str& infoObject() const { return infoObject_; }
    const Array<Str>& dependsOn() const { return dependsOn_; }
    const Array<Str>& patchIds() const { return patchIds_; }
    const Array<GuiItem>& guiItems() const { return guiItems_; }
    const Array<FilePack>& filePacks() const { return filePacks_; }
    const Array<Script>& scripts() const { return scripts_; }
    const int& pcInstall() const { return pcInstall_; }

    void setInfoObject(const char* info);

    // The number (from 1) of the line of this index that gave `type`: its `id` line, or, when
    // no `id` line declares it, the first `fp`, `script` or `gui` line that names it; 0 when
    // no line of this index names it (a type given on the command line or by another index).
    int indexLineOf(InstallType type) const;

    // The first file pack of `type` that suits `arch`: of kind unique or generic, or
    // architecture specific for exactly `arch`. Nothing: the empty file pack.
    const FilePack& filePack(InstallType type, const Str& arch) const;
    // The same over the scripts; nothing: the empty script.
    const Script& script(InstallType type, const Str& arch) const;
    // The kind of filePack(), or of script() when there is no file pack; DIST_INVALID
    // when neither exists.
    DistKind kind(InstallType type, const Str& arch) const;

    // The whole index as index text: description, revision, patch_for, depends and
    // patch_id lines, then an `id` line for every install type the run knows, then the
    // fp, script and gui lines. Reading it back gives the same entries, except that the
    // depends and patch_id lists come back reversed and upgrade/pc_install are gone.
    Str catalog() const;
    // The same without the lines of the install types for which leaveOut answers true: their
    // `id` lines and the fp, script and gui lines that name them.
    Str catalog(const std::function<bool(InstallType)>& leaveOut) const;

private:
    void addLine(const Str* f, int count, int line);
    void addGuiItem(const GuiItem& item);
    void declareInstallType(const Str* f, int line);
    // Remembers `line` for `type`: an `id` line always, another line only when the type has
    // no line yet.
    void noteTypeLine(InstallType type, int line, bool declaring);

    Array<FilePack> filePacks_;
    Array<Script> scripts_;
    // The same entries by install type, for the lookups.
    EntriesByType<FilePack> filePacksByType_;
    EntriesByType<Script> scriptsByType_;
    Array<GuiItem> guiItems_;
    Array<Str> dependsOn_;
    Array<Str> patchIds_;
    // By install-type position: the index line that declares the type (`id`), and the first
    // other line that names it; 0 for none.
    Array<int> declaredOn_;
    Array<int> namedOn_;
    // By install-type position plus one (0: items without a type): a bit (1 << phase) for
    // every phase that has a dialog item of that type, so a duplicate is found without
    // walking guiItems_.
    Array<int> guiPhasesByType_;
    Str productName_;
    Str description_;
    Str revision_;
    Str indexPath_;
    Str patchProductName_;
    Str infoObject_;
    int valid_;
    int pcInstall_;
};

// A valid index: "Dump of OperationInfo TAG(description)\n\t<n> media packets total.\n";
// an invalid one: "Bogus OperationInfo!!!\n".
std::ostream& operator<<(std::ostream& os, const OperationInfo& info);

// Splits one index line at ':' into at most `max` fields (the rest of `fields` is left
// as it is) and returns how many fields the line has, which may be more than `max`.
int splitIndexLine(const Str& line, Str* fields, int max);
