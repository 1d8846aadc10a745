// InstallType.cpp: the install-type table, its entries and the dialog item texts.
#include "install/InstallType.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "install/Args.h"
#include "install/DebugLog.h"
#include "install/DialogItemValue.h"
#include "install/HostIdentity.h"
#include "install/InstallHost.h"
#include "install/OutsideValues.h"
#include "install/ServerBuildAnswers.h"

Array<InstallTypeData> InstallType::data;

namespace {

// Links followed from the type first given a location.
const int kMaxChainLinks = 100;

// Text after the first occurrence of marker in text, or the empty text.
Str textAfter(const Str& text, const char* marker) {
    int at = text.index(marker);
    if (at < 0)
        return Str();
    return Str(text.after(at + static_cast<int>(std::strlen(marker)) - 1));
}

// text without the '!' that would end it: the directory that a forced location names.
Str withoutForce(const Str& text) {
    const int n = text.length();
    return n > 0 && text.chars()[n - 1] == '!' ? Str(text.chars(), n - 1) : text;
}

Str withColonsAsHashes(const Str& text) {
    Str copy(text);
    copy.gsub(":", "#");
    return copy;
}

} // namespace

// ---- InstallTypeData ----

InstallTypeData::InstallTypeData() : name_(" bogus baby!") {}

InstallTypeData::InstallTypeData(const Str& name) : name_(name) {}

int InstallTypeData::initialize(const Str* t) {
    const bool repeated = !label_.empty();
    if (t[0].length() > 0 && t[0].chars()[0] == '@')
        variable_ = 1;
    else if (t[0] != name_)
        return 0;

    label_ = t[1];
    if (t[2] == "client")
        validFor_ = 2;
    else if (t[2] == "server")
        validFor_ = 1;
    else if (t[2] == "both")
        validFor_ = 3;
    add_ = t[3];

    Str options(t[4]);
    options.gsub("#", ":");

    choices_ = Array<Str>();
    Str rest = textAfter(options, "choices=");
    // A comma ends a choice only when more text follows it, so a trailing comma stays on
    // the last choice.
    while (!rest.empty()) {
        int comma = rest.index(',');
        if (comma < 0 || comma + 1 == rest.length()) {
            choices_.put(rest);
            break;
        }
        choices_.put(Str(rest.chars(), comma));
        rest = Str(rest.after(comma));
    }

    if (!choices_.empty()) {
        defaultPath_ = choices_[0];
    } else if (options.empty() || repeated) {
        dbFile << "Keeping dflt for " << name_ << " of " << defaultPath_ << std::endl;
    } else {
        defaultPath_ = textAfter(options, "default=");
    }

    env_ = t[5];
    chain_ = t[6];
    return 1;
}

void InstallTypeData::setPath(const Str& value) {
    if (!value.empty() && name_ == "IP") {
        setDecodedPassword(argInfo.installPassword, value);
        dbFile << "Set install password" << std::endl;
        return;
    }
    path_ = value;
    if (!path_.empty() && path_.chars()[path_.length() - 1] == '!') {
        path_ = Str(path_.chars(), path_.length() - 1);
        forceInstall_ = 1;
    } else {
        forceInstall_ = 0;
    }
    defaultPath_ = path_;
    enabled_ = 1;
}

Str InstallTypeData::dump() const {
    Str text;
    if (variable_)
        text += Str("@") + name_ + "@";
    else
        text += name_;
    text += ":";
    text += label_;
    text += ":";
    text += validFor_ == 2 ? "client" : validFor_ == 1 ? "server" : "both";
    text += ":";
    text += add_;
    text += ":";
    if (!choices_.empty()) {
        text += "choices=";
        for (int i = 0; i < choices_.length(); i++) {
            if (i > 0)
                text += ",";
            text += withColonsAsHashes(choices_[i]);
        }
    } else if (!defaultPath_.empty()) {
        text += "default=";
        text += withColonsAsHashes(defaultPath_);
    }
    text += ":";
    text += env_;
    text += ":";
    text += chain_;
    return text;
}

std::ostream& operator<<(std::ostream& out, const InstallTypeData& data) {
    return out << data.name() << ", " << data.label() << ", " << data.path() << ", "
               << data.validFor();
}

// ---- InstallType ----

InstallType::InstallType(const Str& name) : index(id(name)) {
    if (index < 0) {
        data.put(InstallTypeData(name));
        index = data.length() - 1;
    }
}

namespace {

// The table's positions by name, beside the table, so that a lookup does not walk it. The
// table grows only through InstallType(name), but it may be emptied by assignment (tests start
// afresh that way): the index covers the first `covered` entries, takes in the entries
// appended since the last lookup, and starts over when the table became shorter or a hit no
// longer names its entry.
struct NameIndex {
    std::unordered_map<std::string, int> positions;
    int covered = 0;

    void startOver() {
        positions.clear();
        covered = 0;
    }
};

NameIndex& nameIndex() {
    static NameIndex index;
    return index;
}

// The key of a name as compare() sees it: up to its first NUL.
std::string nameKey(const Str& name) {
    const char* chars = name.chars();
    return chars ? std::string(chars) : std::string();
}

// The position of name through the index, or -1; false when the index was found stale.
bool indexedPosition(const Array<InstallTypeData>& table, const Str& name, int& position) {
    NameIndex& index = nameIndex();
    if (table.length() < index.covered)
        index.startOver();
    // emplace keeps the first position of a name, as a walk of the table would find it.
    for (; index.covered < table.length(); ++index.covered)
        index.positions.emplace(nameKey(table[index.covered].name()), index.covered);
    auto found = index.positions.find(nameKey(name));
    position = found == index.positions.end() ? -1 : found->second;
    return position < 0 || compare(table[position].name(), name) == 0;
}

} // namespace

int InstallType::id(const Str& name) {
    const Array<InstallTypeData>& table = data;
    int position = -1;
    if (!indexedPosition(table, name, position)) {
        nameIndex().startOver();
        indexedPosition(table, name, position);
    }
    return position;
}

int InstallType::init(const Str* fields) const {
    return valid() ? data[index].initialize(fields) : 0;
}

Str InstallType::dump() const {
    return valid() ? entry().dump() : Str();
}

namespace {

// Applies give to the type first and then to every type along its chain, at most
// kMaxChainLinks links on; give answers false to stop there. Chained names that are not in
// the table yet become new entries; a chain that names its own type ends silently.
template <typename Give> void alongChain(InstallType first, Give give) {
    InstallType current = first;
    for (int link = 0;; link++) {
        if (!give(InstallType::data[current.myId()]))
            return;
        Str chain = current.myChain();
        if (chain.empty())
            return;
        InstallType next(chain);
        if (next.myId() == current.myId())
            return;
        if (link == kMaxChainLinks) {
            dbFile << "Chain loop detected! " << first << std::endl;
            return;
        }
        current = next;
    }
}

} // namespace

void InstallType::setPath(const Str& value) const {
    if (!valid())
        return;
    alongChain(*this, [&value](InstallTypeData& entry) {
        entry.setPath(value);
        // The installation password stops here: handing it on would make it a location.
        return value.empty() || entry.name() != "IP";
    });
}

void InstallType::setDefaultPath(const Str& value) const {
    if (!valid())
        return;
    alongChain(*this, [&value](InstallTypeData& entry) {
        entry.setDefaultPath(value);
        return true;
    });
}

std::ostream& operator<<(std::ostream& out, const InstallType& type) {
    if (!type.valid())
        return out << "InstallType(Bogus!)";
    return out << "InstallType(" << InstallType::data[type.myId()] << ")";
}

// ---- free functions ----

Str BaseName(const Str& path) {
    int slash = path.index('/', -1);
    return slash < 0 ? path : Str(path.from(slash));
}

char* fillInOption(char* option, const Str& givenPrefix) {
    Str prefix(givenPrefix);
    bool baseNames = false;
    if (!prefix.empty() && prefix.chars()[prefix.length() - 1] == '!') {
        prefix = Str(prefix.chars(), prefix.length() - 1);
        baseNames = true;
    }
    if (!option || option[0] != '-')
        return option;

    const char flag = option[1];
    Str typeText(flag ? option + 2 : "");
    Str rest;
    int colon = typeText.index(':');
    if (colon >= 0 && colon + 1 < typeText.length()) {
        rest = Str(typeText.after(colon));
        typeText = Str(typeText.chars(), colon);
    }

    Str typeName(typeText);
    if (flag && option[2] == '@') {
        int second = typeText.index('@', 1);
        typeName = second < 0 ? Str(typeText.after(0)) : Str(typeText.chars() + 1, second - 1);
    }
    InstallType type(typeName);

    // The dialog shows what the command line gave the type, so that Set and Install send it
    // back: FALSE for a portion turned off (its path "0" would come back as a relative path),
    // else its location, which setPath made its default (empty keeps the portion off), with
    // the '!' of a forced re-installation. A choice menu selects it: in place of the index's
    // choice for the same directory, or as a choice of its own in front of them; with nothing
    // given, its default is the first choice. Every value is written in the item's own form,
    // so that a ',' or ':' in it stays part of it.
    const bool turnedOff = !type.enabled() && type.myPath() == "0";
    const Str location = turnedOff ? Str("FALSE") : type.myDefault();
    const char* force = type.forceInstall() ? "!" : "";
    Str values;
    const Array<Str>& choices = type.myChoices();
    if (!choices.empty()) {
        Array<Str> menu(choices);
        const Str given = location + force;
        int selected = 0;
        while (selected < menu.length() && withoutForce(menu[selected]) != withoutForce(given))
            selected++;
        if (selected == menu.length()) {
            menu.push(given);
            selected = 0;
        } else {
            menu[selected] = given;
        }
        for (int i = 0; i < menu.length(); i++) {
            if (i > 0)
                values += ",";
            const bool absolute = menu[i].length() > 0 && menu[i].chars()[0] == '/';
            values += itemValueText(absolute ? prefix + menu[i] : menu[i]);
        }
        values += ":";
        values += std::to_string(selected).c_str();
    } else if (typeName == "ZEV_NAME") {
        values = itemValueText(argInfo.host.empty() ? localName() : argInfo.host);
    } else {
        Str shown = location;
        if (location.length() > 0 && location.chars()[0] == '/')
            shown = prefix + (baseNames ? BaseName(location) : location);
        values = itemValueText(shown + force);
    }

    // The type text is the argument's name, which the dialog sends back as "name=value";
    // only what follows it is substituted, so a variable's name stays its name.
    Str fields(":");
    fields += type.myLabel();
    fields += ":";
    fields += values;
    fields += ":";
    fields += rest;
    Str result("-");
    if (flag)
        result += flag;
    result += typeText;
    result += argInfo.config.translate(nullptr, fields, false);
    return strdup(result.chars());
}

Array<Str> unsafeLocations(const InstallHost* host) {
    Array<Str> refusals;
    const Array<InstallTypeData>& table = InstallType::data;
    auto check = [&](const Str& what, const Str& value) {
        Str refusal = refusalOf(host, what, value);
        if (!refusal.empty())
            refusals.put(refusal);
    };
    for (int i = 0; i < table.length(); i++) {
        const InstallTypeData& type = table[i];
        if (type.name() == "IP")
            continue;
        check(Str("the location of ") + type.name(), type.path());
        if (type.defaultPath() != type.path())
            check(Str("the default location of ") + type.name(), type.defaultPath());
        for (int c = 0; c < type.choices().length(); c++)
            check(Str("a choice of ") + type.name(), type.choices()[c]);
    }
    return refusals;
}
