// GuiItem.h: one `gui` line of an install index: a field of the installation dialog.
//
// A plain value held in the index's Array<GuiItem>. Argument processing turns the items
// of the run's phase into the dialog's item arguments ("-G...", "-L...", "-S...").
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"
#include "install/InstallType.h"
#include "install/Phase.h"
#include "install/PhasePrint.h"

#include <iosfwd>

class GuiItem {
public:
    // The empty item: flag 0, type -1, PHASE_NONE.
    GuiItem();

    // A `gui` entry from the fields of its index line (fields[2..5] flag, install type,
    // phase word, further text; the reader's field array). The empty item when fields[1] is
    // not exactly "gui". An empty flag field gives a blank flag; an unknown phase word
    // (case matters) gives PHASE_NONE.
    explicit GuiItem(const Str* fields);

    char flag() const { return flag_; }
    InstallType type() const { return type_; }
    Phase phase() const { return phase_; }
    const Str& rest() const { return rest_; }
    // Valid when the item needs no install type (flag 'N') or names one.
    int IsValid() const { return flag_ == 'N' || type_.myId() != -1; }

    // The entry as the fields of its line behind tag and keyword: "L:BIN:server:" for
    // KRX:gui:L:BIN:server:, ":bogus:" standing for a phase of no known word.
    Str dump() const;

private:
    char flag_;
    InstallType type_;
    Phase phase_;
    Str rest_;
};

ARRAY_INSTANCE(GuiItem);

// "-", the flag, a blank, the install type printed, a blank, the phase printed, a blank,
// the further text and a line end.
std::ostream& operator<<(std::ostream& os, const GuiItem& item);
