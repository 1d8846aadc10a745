// DialogBuilders.h: the small widget builders every dialog of the program shares, and the
// one-slot compound-string cache.
//
// `cached_string` holds the last string made by string_setup until the next call; a caller
// that keeps a string longer makes its own copy.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

struct ChoiceField;
struct ToggleOption;

extern XmString cached_string;

/// The cached compound string of text (null: an empty text), line breaks honoured. Valid
/// until the next call.
XmString string_setup(const char* text);
/// An unmanaged row form (fraction base 100) attached to parent's left, or to `left` with
/// offset 30, holding an unmanaged "Label" with the text as fitted_label shows it, returned
/// in *label.
Widget make_label_group(Widget parent, Widget left, Widget* label, const char* text);
/// A managed push button named (and labelled) name; the callback, when given, activates it
/// with client data.
Widget make_button(const char* name, Widget parent, XtCallbackProc callback, XtPointer data);
/// The managed value widget of a text entry at the left position: an "Invis" "EncryptedText"
/// (created empty) when hidden is 1, else a "Text" field holding value. Columns outside
/// 1..99 become 20; hidden entries get 91 % of them.
Widget make_text(Widget parent, int position, int columns, int hidden, const char* value);
/// The managed "OptionMenu" of a choice field at the left position, with one button per
/// choice in its "OptionPulldown", named after the choice and labelled as fitted_choices
/// shows it; returns the pulldown. The menu's label is unmanaged and its
/// button as high as a text field, so it lines up with the text fields of the other rows.
Widget make_option(Widget parent, int position, ChoiceField* choice, XtCallbackProc callback);
/// The managed "RadioGroup" of toggles ("RadioButton"), labelled as fitted_label shows
/// them: one of many when radio is 1, else independent check boxes with a check mark.
Widget make_radio(Widget parent, int count, ToggleOption* options, int radio, int columns,
                  XtCallbackProc callback);
/// A managed "Border" frame below `above` (parent: the form's top; none: no attachment), with
/// a managed "Title" when a title is given.
Widget make_border(Widget parent, Widget above, int offset, const char* title);
/// Fills args with what a text that is read, never edited, and whose long lines wrap needs:
/// several lines, not editable, word wrap. Returns how many entries it filled.
Cardinal set_reading_text_args(Arg* args);
/// The managed, read-only scrolled "PlanText" that shows text as the work area of the message
/// box `dialog`: as many rows and columns as the text needs, within bounds that keep the
/// dialog and its buttons on the screen. Longer lines are wrapped and the rest scrolls up and
/// down, never sideways. Returns the text widget.
Widget make_plan_text(Widget dialog, const char* text);
/// The managed read-only "SelectedChoice" text at the left position that shows the choice's
/// current choice whole, 30 columns wide, its lines wrapped, with as many rows as the longest
/// of its choices needs in the text's font (at most 8; a longer one scrolls within them).
/// Stored in the choice.
Widget make_whole_choice(Widget parent, int position, ChoiceField* choice);
/// The width a text widget leaves for its characters: its preferred width (as its columns
/// make it) without its margins, shadows and highlight. May be 0 or less.
int text_area_width(Widget text);
/// Has the window manager's close of shell (WM_DELETE_WINDOW) call callback with client data.
void on_window_close(Widget shell, XtCallbackProc callback, XtPointer client);
/// An unmanaged vertical "LayoutGroup" row column.
Widget make_layout_group(Widget parent, Widget left, int position);
