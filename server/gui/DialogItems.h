// DialogItems.h: the dialog's fields as the item arguments describe them, and the name=value
// arguments they become at Install.
//
// Three tables, filled once by read_input before any widget exists and kept for the whole run:
// `general` (the main dialog's fields, from -G items), `locations` (the options dialog's
// directory fields, from -L items) and `start_options` (its toggles, from -S items). The
// builders of the dialogs fill in the widget members; the callbacks keep the current choice
// index and toggle state in step with the widgets. Everything here (records, texts, arrays)
// is allocated from the runtime's frame-scoped memory of the caller (eh_ml_current) and never
// freed; the ChoiceField records come zero-filled from the heap. Widgets belong to the toolkit.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

enum FieldKind { FIELD_TEXT = 1, FIELD_CHOICE = 2 };

// One text entry: an ordinary text field, or a hidden-echo entry when `hidden` is 1.
struct EntryField {
    char* name;          // the argument name
    char* label;         // the item's label followed by a colon
    char* default_value; // the item's value
    char* value;         // what the program last put into the widget (the live text is its own)
    int hidden;          // 1: hidden-echo entry (Invis); anything else: ordinary text field
    Widget widget;       // the value widget, filled in by the builder
};

// One choice menu: the comma-separated pieces of the item's value.
struct ChoiceField {
    char* name;
    char* label; // followed by a colon
    int choice_count;
    char** choices;
    int default_index; // always a valid index (an item's out-of-range default reads as 0)
    int current_index;
    Widget* buttons;    // one push button per choice, filled in by the builder
    Widget option_menu; // filled in by the builder
    Widget pulldown;    // the menu that holds the buttons, filled in by the builder
    // The read-only text below the menu that shows the current choice whole, filled in by the
    // options dialog's builder when a choice is too long for the menu; else null.
    Widget whole_choice;
};

struct FieldEntry {
    int kind;     // FIELD_TEXT or FIELD_CHOICE; any other kind is skipped everywhere
    void* detail; // EntryField* or ChoiceField*
};

struct FieldList {
    int count;
    FieldEntry* entries;
};

struct ToggleOption {
    char* name;
    char* label;       // no colon added
    int sensitive;     // 0: created insensitive
    int default_state; // 1: set at start and after Reset
    int current_state; // 1: set now, else 0
    Widget toggle;     // filled in by the builder
};

struct ToggleList {
    int count;
    ToggleOption* options;
};

// The three tables (written by read_input; the callbacks write current indexes and states).
extern FieldList general;
extern FieldList locations;
extern ToggleList start_options;
// The file that receives the plan text: "/tmp/kestal.sinstall.status" unless -f names another.
extern char* status_file_name;
// Set by "Install & Close" and never cleared; read when a status dialog is dismissed.
extern int kill_server_dialog;
// The widest text-entry label line in characters (colon included); at least 29, at most
// label_line_chars.
extern int label_width;
// A row's label shows at most this many characters a line, on at most label_lines lines: the
// value column then stays inside the dialog and the dialog on the screen.
constexpr int label_line_chars = 40;
constexpr int label_lines = 2;
// A choice menu shows at most this many characters of a choice: its button is then about as
// wide as the text fields of the other rows (30 columns).
constexpr int choice_chars = 30;
// The title that stands in slot 0 of the argument vector, where a program name would.
extern const char* const install_title;

/// Fills the three tables and status_file_name from the item arguments (-G, -L, -S items and
/// -f file; -d and its argument and any other option letter are skipped). Scanning starts
/// after the program name in slot 0 and stops at the first argument that is not an option.
/// Returns 0.
int read_input(int argc, char** argv);
/// Splits a copy of text at its first two ':' into name and label, and the rest at the ':' that
/// ends the value (DialogItemValue.h: a '\' takes the character after it) into the value, as
/// the item writes it, and what follows; returns that (null without it). A missing field reads
/// as "" (never null).
char* read_label_value(const char* text, char** name, char** label, char** value);
/// Appends one text entry or choice menu (a value with a ',' of its own, not a '\,' that
/// belongs to a location) described by name:label:value[:n].
/// An item without a name is skipped with a line in the debug log.
void read_field_spec(const char* text, FieldList* list);
/// Appends the comma-separated pieces of an item's value (empty ones kept), each as the value
/// it stands for, to the choices.
void split_choices(const char* value, ChoiceField* choice);
/// Appends one toggle described by name:label:a:b (state a, sensitivity b, each 0 when
/// missing). An item without a name is skipped with a line in the debug log.
void read_start_option(const char* text, ToggleList* options);
/// The label as a dialog shows it. A label of up to label_line_chars characters is itself;
/// a longer one is wrapped at spaces (a word longer than a line is broken) onto at most
/// label_lines lines, and what still does not fit is cut: the last line then ends with "..."
/// followed by the label's last character when that is a colon. Null reads as "".
std::string fitted_label(const char* label);
/// A choice as its menu shows it. A choice of up to choice_chars characters is itself; a
/// longer one keeps its start and its end with "..." between them, choice_chars characters
/// in all, so that choices that differ only at their ends stay apart. Null reads as "".
std::string fitted_choice(const char* choice);
/// The choices of one menu as it shows them, one label per choice, in their order. Each is
/// fitted_choice's, unless another choice of the menu would look the same: such choices then
/// also show the middle part that sets them apart (from the last '/' before it to the next
/// one after it, within a few characters), between "..." and their kept start and end, so
/// that choices that differ somewhere also differ in their labels. Equal choices keep equal
/// labels.
std::vector<std::string> fitted_choices(const std::vector<std::string>& choices);
/// The length of the longest line of text, in characters.
int longest_line(const char* text);
/// Raises label_width to the longest line of the fitted text-entry labels among the entries.
void measure_labels(int count, const FieldEntry* entries);
/// The left position of every value column, on a fraction base of 100: trunc(label_width x
/// 1.4), never more than that of a full label line.
int value_column_position();

/// Writes one "name=value" string per field of general, then locations, then one per toggle
/// ("TRUE" or "FALSE") into out, which has room for all of them; returns how many it wrote.
/// Reads the live text of each text entry from its widget.
int gather_data(char** out);
/// Builds the argument vector (the title, then gather_data's strings, then a null pointer);
/// returns its length without the null pointer. The strings are frame-scoped.
char** build_install_vector(int* count);
/// One installation attempt: the check step with the dialog's values, the plan written to the
/// status file, then the confirmation. The main window stays insensitive until it is answered.
/// The attempt's copies of the passwords are wiped as soon as the check step has them.
void do_install();
/// Empties every hidden entry, which wipes what was typed there.
void wipe_hidden_entries();

/// The values of the options dialog (location fields, their choices and the toggles) as it
/// shows them now, to be put back by its Cancel. A new snapshot replaces the last one.
void remember_options();
/// Puts the snapshot's values back into the fields and tables, then forgets it. Nothing
/// happens without a snapshot.
void restore_options();
/// Drops the snapshot, wiping its copies of the texts.
void forget_options();

/// The current choice of a menu, whole, in its whole_choice text (if it has one).
void show_whole_choice(const ChoiceField* choice);
/// Text entries and choice menus back to their defaults.
void reset_grouped_fields(int count, FieldEntry* entries);
/// Toggles whose state differs from their default back to it.
void reset_radio_array(int count, ToggleOption* options);

// Callbacks (client data as noted).
void install_cb(Widget, XtPointer, XtPointer);          // "Install": do_install
void install_close_cb(Widget, XtPointer, XtPointer);    // "Install & Close": flag, then do_install
void cancel_cb(Widget, XtPointer, XtPointer);           // main dialog's "Cancel": the program ends
void reset_cb(Widget, XtPointer, XtPointer);            // "Reset": every field to its default
void install_options_cb(Widget, XtPointer, XtPointer);  // pops up the options dialog
void options_set_cb(Widget, XtPointer, XtPointer);      // pops it down, main window sensitive
void options_cancel_cb(Widget, XtPointer, XtPointer);   // values as opened, then as "Set"
void options_popdown_cb(Widget, XtPointer, XtPointer);  // main window sensitive
void general_choice_cb(Widget, XtPointer, XtPointer);   // client data: the choice's index
void locations_choice_cb(Widget, XtPointer, XtPointer); // client data: the choice's index
void start_option_cb(Widget, XtPointer, XtPointer);     // client data: the option's index
void install_gui_die();
/// The window manager's close of the main window: Cancel, unless an installation runs or a
/// confirmation waits, when it is ignored.
void main_window_close_cb(Widget, XtPointer, XtPointer);
