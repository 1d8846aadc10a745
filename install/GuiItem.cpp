// GuiItem.cpp: `gui` index entries and their dump.
#include "install/GuiItem.h"

#include <ostream>

namespace {

// Maps an index line's phase word to its Phase, and every word it does not know to PHASE_NONE.
Phase phaseFromWord(const Str& word) {
    if (word == "server")
        return PHASE_SERVER;
    if (word == "client")
        return PHASE_CLIENT;
    if (word == "product")
        return PHASE_PRODUCT;
    if (word == "patch")
        return PHASE_PATCH;
    return PHASE_NONE;
}

// Gives the colon-delimited phase field used by dump, so even a PHASE_NONE item still has its two
// separating colons.
const char* phaseField(Phase phase) {
    switch (phase) {
    case PHASE_SERVER:
        return ":server:";
    case PHASE_CLIENT:
        return ":client:";
    case PHASE_PRODUCT:
        return ":product:";
    case PHASE_PATCH:
        return ":patch:";
    default:
        return ":bogus:";
    }
}

} // namespace

GuiItem::GuiItem() : flag_(0), type_(-1), phase_(PHASE_NONE) {}

GuiItem::GuiItem(const Str* f) : GuiItem() {
    if (f[1] != "gui")
        return;
    // Only the first character of the flag field is kept, so "LX" gives 'L'.
    flag_ = f[2].empty() ? ' ' : f[2].chars()[0];
    type_ = InstallType(f[3]);
    phase_ = phaseFromWord(f[4]);
    rest_ = f[5];
}

Str GuiItem::dump() const {
    Str out(flag_);
    out += ":";
    // An item with no install type leaves that field empty, as in "N::client:" followed by the
    // further text.
    if (type_.myId() != -1)
        out += type_.myName();
    out += phaseField(phase_);
    out += rest_;
    return out;
}

std::ostream& operator<<(std::ostream& os, const GuiItem& item) {
    return os << "-" << item.flag() << " " << item.type() << " " << item.phase() << " "
              << item.rest() << "\n";
}
