// OperationInfo.cpp: reading an install index, its lookups and its catalog form.
#include "install/OperationInfo.h"

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/ServerBuildAnswers.h"
#include "platform/krx.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// The original reader's line buffer held 399 characters; longer lines are now read whole
// but noted in the debug log.
const std::string::size_type kHistoricLineLength = 399;

// The product and patch information lookups are asked only by the outermost parse; a
// parse that such a lookup starts itself asks nothing.
int infoLookupDepth = 0;

// A function-local static, so a lookup that finds nothing can still return a reference that stays
// valid after the call.
const FilePack& emptyFilePack() {
    static const FilePack empty;
    return empty;
}

const Script& emptyScript() {
    static const Script empty;
    return empty;
}

// The first entry of `type` (a file pack or a script) that suits `arch`: of kind unique or
// generic, or architecture specific for exactly `arch`; `none` when there is no such entry.
template <typename Entry>
const Entry& firstServing(const std::vector<const Entry*>& ofType, const Str& arch,
                          const Entry& none) {
    // Entries are tried in list order: DIST_INVALID ones never serve, DIST_ARCH ones serve only
    // the exact arch, and every other kind serves any arch.
    for (const Entry* e : ofType) {
        if (e->kind() != DIST_INVALID && (e->kind() != DIST_ARCH || e->arch() == arch))
            return *e;
    }
    return none;
}

} // namespace

int splitIndexLine(const Str& line, Str* fields, int max) {
    const char* s = line.chars();
    int length = line.length();
    int count = 0;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        bool atEnd = i == length;
        if (!atEnd && s[i] != ':')
            continue;
        if (atEnd && i == start)
            break; // no text after the last ':'
        if (count < max)
            fields[count] = Str(s + start, i - start);
        ++count;
        start = i + 1;
    }
    return count;
}

OperationInfo::OperationInfo() : valid_(0), pcInstall_(0) {}

// Without a media host object, or when the index text for name comes back empty, the info stays
// invalid.
OperationInfo::OperationInfo(const Str& name) : OperationInfo() {
    if (!argInfo.media.hasHostObject())
        return;
    Str text;
    argInfo.media.getIndex(name, text);
    if (text.empty())
        return;
    std::istringstream in(std::string(text.chars()));
    parse(in);
    valid_ = 1;
}

// Setting productName_ before parsing keeps only lines whose first field is tag. A null text
// parses as an empty index and the info is still valid; indexPath_ is what each FilePack is built
// with.
OperationInfo::OperationInfo(const char* text, const Str& tag) : OperationInfo() {
    productName_ = tag;
    dbFile << "processing index data for product " << tag << std::endl;
    std::istringstream in(std::string(text ? text : ""));
    if (!in) {
        dbFile << "can't open index strstream" << std::endl;
        return;
    }
    indexPath_ = "in-memory";
    parse(in);
    valid_ = 1;
}

// lineNumber counts every line read, skipped ones included, so the numbers kept for types and file
// packs are the lines of the index text.
void OperationInfo::parse(std::istream& in) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.size() > kHistoricLineLength)
            dbFile << "index line of " << line.size() << " characters read whole" << std::endl;
        if (line.size() > static_cast<std::string::size_type>(Str::kMaxLength)) {
            dbFile << "index line too long to hold, skipped" << std::endl;
            continue;
        }
        Str fields[kIndexFields];
        int count =
            splitIndexLine(Str(line.data(), static_cast<int>(line.size())), fields, kIndexFields);
        if (count > kIndexFields) {
            dbFile << "index line of " << count << " fields skipped, at most " << kIndexFields
                   << " are allowed: " << fields[0] << ":" << fields[1] << ":..." << std::endl;
            continue;
        }
        // Without a tag, the first line's first field names the product and lines of any other
        // product are passed over; an empty first field leaves the name open for the next line.
        if (productName_.empty())
            productName_ = fields[0];
        if (count == 0 || productName_.empty() || fields[0] != productName_)
            continue;
        addLine(fields, count, lineNumber);
    }
}

// Dispatches on the keyword in field 1; fields the line did not have reach the handlers
// default-constructed, as parse declared them.
void OperationInfo::addLine(const Str* f, int, int line) {
    const Str& keyword = f[1];
    if (keyword == "description") {
        description_ = f[2];
        if (argInfo.phase == PHASE_PRODUCT || argInfo.phase == PHASE_PATCH) {
            // The depth goes up before the test and down after it whatever happened, so only the
            // outermost parse asks and a parse started by the lookup itself asks nothing; the
            // returned text is freed with mg_free once stored.
            if (infoLookupDepth++ == 0) {
                char* info = argInfo.phase == PHASE_PRODUCT ? findProductInfo(productName_, 0)
                                                            : findPatchInfo(productName_, 0);
                if (info) {
                    infoObject_ = info;
                    mg_free(info);
                }
            }
            --infoLookupDepth;
        }
    } else if (keyword == "revision") {
        revision_ = f[2];
    } else if (keyword == "patch_id") {
        patchIds_.push(f[2]);
    } else if (keyword == "upgrade") {
    } else if (keyword == "depends") {
        dependsOn_.push(f[2]);
    } else if (keyword == "pc_install") {
        pcInstall_ = 1;
        dbFile << "\tThis install is for a pc component!" << std::endl;
    } else if (keyword == "patch_for") {
        patchProductName_ = f[2];
        if (argInfo.phase == PHASE_PATCH) {
            if (infoLookupDepth++ == 0) {
                char* info = findProductInfo(patchProductName_, 0);
                if (info) {
                    argInfo.productIndex.setInfoObject(info);
                    mg_free(info);
                }
            }
            --infoLookupDepth;
        }
    } else if (keyword == "fp") {
        // A rejected package number drops the line and leaves valid_ as it was.
        if (!FilePack::acceptsFileNo(f[6])) {
            dbFile << "fp line for " << f[2] << " skipped: package number `" << f[6]
                   << "' is negative or too large" << std::endl;
            return;
        }
        FilePack filePack(indexPath_, f, line);
        // Records the first line that names the type, for indexLineOf.
        noteTypeLine(filePack.type(), line, false);
        filePacks_.put(filePack);
        valid_ = 1;
    } else if (keyword == "script") {
        Script script(f);
        noteTypeLine(script.type(), line, false);
        scripts_.put(script);
        valid_ = 1;
    } else if (keyword == "gui") {
        // Gui items, unlike fp and script lines, do not make the info valid.
        GuiItem item(f);
        noteTypeLine(item.type(), line, false);
        addGuiItem(item);
    } else if (keyword == "id") {
        declareInstallType(f, line);
    } else {
        dbFile << "can't handle `" << keyword << "' index entry" << std::endl;
    }
}

void OperationInfo::addGuiItem(const GuiItem& item) {
    // Slot 0 holds the items without a type (-1), slot n+1 those of type n.
    int slot = item.type().myId() + 1;
    int phaseBit = 1 << static_cast<int>(item.phase());
    while (guiPhasesByType_.length() <= slot)
        guiPhasesByType_.put(0);
    if (guiPhasesByType_[slot] & phaseBit) {
        dbFile << "trying to push dup gui item " << item << std::endl;
        return;
    }
    guiPhasesByType_[slot] |= phaseBit;
    guiItems_.put(item);
}

void OperationInfo::declareInstallType(const Str* f, int line) {
    Str name = f[2];
    // "@VAR@" becomes "VAR", and "@VAR" without the closing '@' becomes an empty name.
    if (name.length() > 0 && name.chars()[0] == '@') {
        const char* first = name.chars() + 1;
        const char* second = std::strchr(first, '@');
        name = second ? Str(first, static_cast<int>(second - first)) : Str();
    }
    // Looking up the name appends an entry when the run has none, so an id line creates its type
    // before init fills it from the line's seven fields.
    InstallType type(name);
    type.init(f + 2);
    noteTypeLine(type, line, true);
}

void OperationInfo::noteTypeLine(InstallType type, int line, bool declaring) {
    int id = type.myId();
    if (id < 0)
        return;
    // A declaration overwrites, so the last id line wins; a use is stored only when none was
    // recorded, so the first wins. 0 means none, since line numbers start at 1.
    Array<int>& lines = declaring ? declaredOn_ : namedOn_;
    while (lines.length() <= id)
        lines.put(0);
    if (declaring || lines[id] == 0)
        lines[id] = line;
}

int OperationInfo::indexLineOf(InstallType type) const {
    int id = type.myId();
    if (id < 0)
        return 0;
    // The declaring line is preferred, and the first line that used the type is the fallback.
    if (id < declaredOn_.length() && declaredOn_[id] != 0)
        return declaredOn_[id];
    return id < namedOn_.length() ? namedOn_[id] : 0;
}

void OperationInfo::setInfoObject(const char* info) {
    infoObject_ = info;
}

const FilePack& OperationInfo::filePack(InstallType type, const Str& arch) const {
    return firstServing(filePacksByType_.of(filePacks_, type.myId()), arch, emptyFilePack());
}

const Script& OperationInfo::script(InstallType type, const Str& arch) const {
    return firstServing(scriptsByType_.of(scripts_, type.myId()), arch, emptyScript());
}

DistKind OperationInfo::kind(InstallType type, const Str& arch) const {
    // A file pack's kind wins; the script's kind is used only when no file pack serves.
    DistKind k = filePack(type, arch).kind();
    return k != DIST_INVALID ? k : script(type, arch).kind();
}

Str OperationInfo::catalog() const {
    return catalog([](InstallType) { return false; });
}

Str OperationInfo::catalog(const std::function<bool(InstallType)>& leaveOut) const {
    const Str& p = productName_;
    // The description line is written even when empty; revision and patch_for lines only when set.
    Str out = p + ":description:" + description_ + "\n";
    if (!revision_.empty())
        out += p + ":revision:" + revision_ + "\n";
    if (!patchProductName_.empty())
        out += p + ":patch_for:" + patchProductName_ + "\n";
    for (int i = 0; i < dependsOn_.length(); ++i)
        out += p + ":depends:" + dependsOn_[i] + "\n";
    for (int i = 0; i < patchIds_.length(); ++i)
        out += p + ":patch_id:" + patchIds_[i] + "\n";
    // A line without a type (a gui item of flag N) is always kept.
    auto kept = [&leaveOut](InstallType type) { return !type.valid() || !leaveOut(type); };
    // Every type in the run's table is listed, including types declared by other indexes, unless
    // leaveOut drops them.
    int types = InstallType::entries().length();
    for (int i = 0; i < types; ++i)
        if (kept(InstallType(i)))
            out += p + ":id:" + InstallType(i).dump() + "\n";
    // File packs, scripts and gui items follow in the order their lines were read.
    for (int i = 0; i < filePacks_.length(); ++i)
        if (kept(filePacks_[i].type()))
            out += p + ":fp:" + filePacks_[i].dump() + "\n";
    for (int i = 0; i < scripts_.length(); ++i)
        if (kept(scripts_[i].type()))
            out += p + ":script:" + scripts_[i].dump() + "\n";
    for (int i = 0; i < guiItems_.length(); ++i)
        if (kept(guiItems_[i].type()))
            out += p + ":gui:" + guiItems_[i].dump() + "\n";
    return out;
}

std::ostream& operator<<(std::ostream& os, const OperationInfo& info) {
    if (!info.IsValid())
        return os << "Bogus OperationInfo!!!\n";
    return os << "Dump of OperationInfo " << info.productName() << "(" << info.description()
              << ")\n\t" << info.filePacks().length() << " media packets total.\n";
}
