// OptionsSnapshot.cpp: the values the options dialog showed when it was opened, so that its
// Cancel can put them back.
//
// File-level state: one snapshot, taken by remember_options (dialog thread) and dropped by
// forget_options or replaced by the next remember_options. It holds copies of the location
// fields' texts; the copy of a hidden entry's text is a secret and is wiped before it goes.
#include "server/gui/DialogItems.h"

#include "install/CommandStarterMask.h"

#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

namespace {

struct Snapshot {
    std::vector<std::string> texts; // per entry of `locations`: the text of a text entry
    std::vector<int> choices;       // per entry of `locations`: the index of a choice menu
    std::vector<int> toggles;       // per option of `start_options`: its state
    bool taken = false;
};

Snapshot snapshot;

std::string textOf(Widget w) {
    char* value = nullptr;
    XtVaGetValues(w, XmNvalue, &value, nullptr);
    std::string text = value ? value : "";
    // A text field hands out a copy; the hidden entry lends its own.
    if (value && XmIsTextField(w))
        XtFree(value);
    return text;
}

} // namespace

void remember_options() {
    forget_options();
    snapshot.texts.resize(static_cast<std::size_t>(locations.count));
    snapshot.choices.assign(static_cast<std::size_t>(locations.count), 0);
    for (int i = 0; i < locations.count; ++i) {
        const FieldEntry& entry = locations.entries[i];
        if (entry.kind == FIELD_TEXT) {
            auto* text = static_cast<EntryField*>(entry.detail);
            if (text->widget)
                snapshot.texts[i] = textOf(text->widget);
        } else if (entry.kind == FIELD_CHOICE) {
            snapshot.choices[i] = static_cast<ChoiceField*>(entry.detail)->current_index;
        }
    }
    for (int i = 0; i < start_options.count; ++i)
        snapshot.toggles.push_back(start_options.options[i].current_state);
    snapshot.taken = true;
}

void restore_options() {
    if (!snapshot.taken)
        return;
    for (int i = 0; i < locations.count; ++i) {
        const FieldEntry& entry = locations.entries[i];
        if (entry.kind == FIELD_TEXT) {
            auto* text = static_cast<EntryField*>(entry.detail);
            if (text->widget)
                XtVaSetValues(text->widget, XmNvalue, snapshot.texts[i].c_str(), nullptr);
        } else if (entry.kind == FIELD_CHOICE) {
            auto* choice = static_cast<ChoiceField*>(entry.detail);
            int index = snapshot.choices[i];
            if (choice->option_menu && index >= 0 && index < choice->choice_count) {
                XtVaSetValues(choice->option_menu, XmNmenuHistory, choice->buttons[index], nullptr);
                choice->current_index = index;
                show_whole_choice(choice);
            }
        }
    }
    for (int i = 0; i < start_options.count; ++i) {
        ToggleOption& option = start_options.options[i];
        int state = snapshot.toggles[static_cast<std::size_t>(i)];
        if (option.current_state == state)
            continue;
        if (option.toggle)
            XmToggleButtonSetState(option.toggle, state == 1 ? True : False, False);
        option.current_state = state;
    }
    forget_options();
}

void forget_options() {
    for (std::string& text : snapshot.texts)
        wipeText(text);
    snapshot = Snapshot();
}
