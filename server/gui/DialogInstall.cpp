// DialogInstall.cpp: Install (the fields gathered into name=value arguments, the check step,
// the status file, the confirmation), Reset and the callbacks that keep the tables in step
// with the widgets.
#include "server/gui/DialogItems.h"

#include "install/PasswordArguments.h"
#include "platform/Memory.h"
#include "server/ServerInstall.h"
#include "server/gui/ServerDialog.h"
#include "server/gui/StatusDialog.h"
#include "server/gui/StatusFile.h"

#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "%s=%s" in a new frame-scoped buffer.
char* assignment(const char* name, const char* value) {
    // The size counts both strings, the '=' and the closing NUL: the name "ab" with the value "c"
    // needs 2 + 1 + 1 + 1 = 5 bytes for "ab=c".
    std::size_t size = std::strlen(name) + std::strlen(value) + 2;
    char* text = static_cast<char*>(ml_malloc(eh_ml_current(), size));
    std::snprintf(text, size, "%s=%s", name, value);
    return text;
}

// Writes one name=value string for each text or choice entry, in list order, and skips entries of
// any other kind. out needs room for list.count strings. The return value tells the caller how far
// to move out before the next list.
int gatherFields(const FieldList& list, char** out) {
    int written = 0;
    for (int i = 0; i < list.count; ++i) {
        const FieldEntry& entry = list.entries[i];
        if (entry.kind == FIELD_TEXT) {
            auto* text = static_cast<EntryField*>(entry.detail);
            char* value = nullptr;
            XtVaGetValues(text->widget, XmNvalue, &value, nullptr);
            out[written++] = assignment(text->name, value ? value : "");
            // A text field hands out a copy; the hidden entry lends its own.
            if (value && XmIsTextField(text->widget))
                XtFree(value);
        } else if (entry.kind == FIELD_CHOICE) {
            auto* choice = static_cast<ChoiceField*>(entry.detail);
            // The value is the choice at current_index, which chooseFrom and reset_grouped_fields
            // keep in step with the option menu.
            out[written++] = assignment(choice->name, choice->choices[choice->current_index]);
        }
    }
    return written;
}

// The first choice field of the list whose pulldown holds the button.
ChoiceField* choiceOfButton(const FieldList& list, Widget button) {
    // A choice's buttons are children of its pulldown, so the button's parent shows which field
    // the button belongs to.
    Widget pulldown = XtParent(button);
    for (int i = 0; i < list.count; ++i) {
        if (list.entries[i].kind != FIELD_CHOICE)
            continue;
        auto* choice = static_cast<ChoiceField*>(list.entries[i].detail);
        if (choice->pulldown == pulldown)
            return choice;
    }
    return nullptr;
}

void chooseFrom(const FieldList& list, Widget button, XtPointer data) {
    ChoiceField* choice = choiceOfButton(list, button);
    // The client data carries the button's choice index as an integer held in a pointer. An
    // unknown button or an out-of-range index leaves the field unchanged.
    int index = static_cast<int>(reinterpret_cast<long>(data));
    if (choice && index >= 0 && index < choice->choice_count) {
        choice->current_index = index;
        show_whole_choice(choice);
    }
}

} // namespace

// The order is the general fields, then the locations, then one entry per start option. A state of
// 1 gives "TRUE" and any other state gives "FALSE".
int gather_data(char** out) {
    int written = gatherFields(general, out);
    written += gatherFields(locations, out + written);
    for (int i = 0; i < start_options.count; ++i) {
        const ToggleOption& option = start_options.options[i];
        out[written++] = assignment(option.name, option.current_state == 1 ? "TRUE" : "FALSE");
    }
    return written;
}

char** build_install_vector(int* count) {
    // One slot for the title, one for each entry of each table and one for the closing null.
    // Entries of other kinds are skipped, so this is an upper bound. For example, 3 general, 2
    // location and 4 option entries give 1 + 3 + 2 + 4 + 1 = 11 slots.
    std::size_t slots =
        static_cast<std::size_t>(1 + general.count + locations.count + start_options.count + 1);
    auto** vector = static_cast<char**>(ml_malloc(eh_ml_current(), slots * sizeof(char*)));
    vector[0] = const_cast<char*>(install_title);
    int n = gather_data(vector + 1);
    // The null follows the n gathered strings. The count includes the title but not the null, in
    // the style of argc.
    vector[n + 1] = nullptr;
    *count = n + 1;
    return vector;
}

void do_install() {
    int count = 0;
    char** vector = build_install_vector(&count);

    // The main window is made insensitive and the display flushed before the check runs, so the
    // disabled window shows on screen while the check works.
    XtSetSensitive(top, False);
    XFlush(XtDisplay(top));

    char* text = nullptr;
    gui_zev_install_check(count, vector, &text);
    overwritePasswordArguments(count, vector, 0);
    // The failure state is taken right after the check, before the status file is written and the
    // confirmation is shown.
    bool runnable = !gui_zev_check_failed();
    write_status_file(status_file_name, text);
    display_confirm_dialog(top, text, runnable);
    std::free(text); // the confirmation holds its own copy
}

// Empties the widget of each hidden text entry in both tables, then drops the remembered options.
void wipe_hidden_entries() {
    for (const FieldList* list : {&general, &locations}) {
        for (int i = 0; i < list->count; ++i) {
            if (list->entries[i].kind != FIELD_TEXT)
                continue;
            auto* text = static_cast<EntryField*>(list->entries[i].detail);
            if (text->hidden == 1 && text->widget)
                XtVaSetValues(text->widget, XmNvalue, "", nullptr);
        }
    }
    forget_options();
}

void reset_grouped_fields(int count, FieldEntry* entries) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].kind == FIELD_TEXT) {
            auto* text = static_cast<EntryField*>(entries[i].detail);
            // The widget and the field's value both return to the default, so a later gather sees
            // the same text that is shown.
            XtVaSetValues(text->widget, XmNvalue, text->default_value, nullptr);
            text->value = text->default_value;
        } else if (entries[i].kind == FIELD_CHOICE) {
            auto* choice = static_cast<ChoiceField*>(entries[i].detail);
            XtVaSetValues(choice->option_menu, XmNmenuHistory,
                          choice->buttons[choice->default_index], nullptr);
            choice->current_index = choice->default_index;
            show_whole_choice(choice);
        }
    }
}

void show_whole_choice(const ChoiceField* choice) {
    if (choice->whole_choice)
        XtVaSetValues(choice->whole_choice, XmNvalue, choice->choices[choice->current_index],
                      nullptr);
}

void reset_radio_array(int count, ToggleOption* options) {
    for (int i = 0; i < count; ++i) {
        ToggleOption& option = options[i];
        // Options already at their default are left alone. Other toggles are set only when
        // default_state is 1, and current_state becomes 0 or 1.
        if (option.current_state == option.default_state)
            continue;
        Boolean set = option.default_state == 1 ? True : False;
        XtVaSetValues(option.toggle, XmNset, set, nullptr);
        option.current_state = set ? 1 : 0;
    }
}

void install_cb(Widget, XtPointer, XtPointer) {
    do_install();
}

void install_close_cb(Widget, XtPointer, XtPointer) {
    // Behaves like install_cb, but first sets kill_server_dialog to 1.
    kill_server_dialog = 1;
    do_install();
}

void cancel_cb(Widget, XtPointer, XtPointer) {
    die(top, app_context);
}

void reset_cb(Widget, XtPointer, XtPointer) {
    reset_grouped_fields(general.count, general.entries);
    reset_grouped_fields(locations.count, locations.entries);
    reset_radio_array(start_options.count, start_options.options);
}

void install_options_cb(Widget, XtPointer, XtPointer) {
    // Pops up the options shell without a grab and makes the main window insensitive in its place.
    // remember_options is paired with restore_options on Cancel and with forget_options on Set.
    XtPopup(Pop, XtGrabNone);
    XtSetSensitive(top, False);
    remember_options();
}

void options_set_cb(Widget, XtPointer, XtPointer) {
    forget_options();
    XtPopdown(Pop);
    XtSetSensitive(top, True);
}

void options_cancel_cb(Widget w, XtPointer client, XtPointer call) {
    // Cancel first restores the remembered options, then closes the shell the same way Set does.
    restore_options();
    options_set_cb(w, client, call);
}

void options_popdown_cb(Widget, XtPointer, XtPointer) {
    // Only re-enables the main window, leaving the remembered options untouched.
    XtSetSensitive(top, True);
}

void general_choice_cb(Widget w, XtPointer client, XtPointer) {
    chooseFrom(general, w, client);
}

void locations_choice_cb(Widget w, XtPointer client, XtPointer) {
    chooseFrom(locations, w, client);
}

void start_option_cb(Widget w, XtPointer client, XtPointer) {
    // The client data is the option's index, and an out-of-range index is ignored. The state is
    // read back from the toggle's XmNset.
    int index = static_cast<int>(reinterpret_cast<long>(client));
    if (index < 0 || index >= start_options.count)
        return;
    Boolean set = False;
    XtVaGetValues(w, XmNset, &set, nullptr);
    start_options.options[index].current_state = set ? 1 : 0;
}

void install_gui_die() {
    die(top, app_context);
}

void main_window_close_cb(Widget w, XtPointer client, XtPointer call) {
    // Closing the window does nothing while an installation runs or a confirmation waits.
    // Otherwise it acts as Cancel.
    if (installation_running() || confirmation_waiting())
        return;
    cancel_cb(w, client, call);
}
