// ServerDialog.h: the toolkit start and the two windows the administrator works in, the main
// dialog and the install-options dialog, both built from the tables of DialogItems.h.
//
// File-level state: `top` and `app_context` are made by pick_off_X_args; `Pop` (the options
// dialog's shell) by build_server_dialogs. The widget trees belong to the toolkit and live
// until die. The logo pixmaps hold the logo made last (one per dialog header).
#pragma once

#include <X11/Intrinsic.h>

extern Widget top;               // the application shell: the main window
extern XtAppContext app_context; // the toolkit's application context
extern Widget Pop;               // the transient shell of the options dialog
extern Pixmap install_pixmap;    // the logo, as last made
extern Pixmap install_pixmap_shapemask;
extern const char* const help_msg;  // the main dialog's help text
extern const char* const help_msg2; // the options dialog's help text

// Widget names and texts that tests and callbacks look up.
extern const char* const main_title;           // header of the main dialog
extern const char* const options_title;        // header of the options dialog
extern const char* const window_title;         // "Install Kestal Server"
extern const char* const options_window_title; // "Install Kestal Server: Options"
extern const char* const help_title;           // "KAP Server Installation Help"

/// Starts the toolkit (class "Install", -fn and -font for "*fontList", the fallback
/// resources) and creates `top`, removing the options the toolkit knows from argv and *argc.
/// The toolkit is handed a copy of the vector in which every password argument is masked, so
/// no password reaches the window properties it publishes. Without a shell the program ends
/// with status 0; without a display the toolkit reports it and ends the program.
void pick_off_X_args(int* argc, char** argv);
/// read_input over the item arguments, both dialogs built, `top` realized with the options
/// dialog popped up over it and `top` insensitive; returns without entering the main loop.
/// The window manager's close of the main window acts as its Cancel, except while an
/// installation runs or waits for its confirmation, when it is ignored; that of the options
/// dialog acts as the options dialog's Cancel.
void build_server_dialogs(int argc, char** argv);
/// build_server_dialogs, then the toolkit main loop. Never returns: the program ends in a
/// callback (die).
[[noreturn]] void server_main(int argc, char** argv);
/// Wipes the hidden entries, destroys the shell and the application context and ends the
/// program: status 1 when the last finished run ended with errors, else 0, whichever way
/// the program is ended (Cancel, the window manager's close, OK after "Install & Close").
[[noreturn]] void die(Widget shell, XtAppContext context);

/// The header: the logo and the title in a frame attached to the top of parent; returns the
/// frame (managed).
Widget top_stuff(Widget parent, const char* title);
/// One field group: a row per entry (label and value widget). Framed: inside a titled
/// make_border below `above`, and the frame is returned; else the row column is returned,
/// attached below `above` (none: no attachment). Both managed. In a framed group (the options
/// dialog's) a choice menu that cuts any of its choices is followed by a row with an empty
/// label and its make_whole_choice text.
Widget grouped_fields(Widget parent, Widget above, int count, struct FieldEntry* entries,
                      XtCallbackProc choice_cb, const char* title, int framed);
/// A framed, titled group of independent toggles below `above`; returns the frame (managed).
Widget radio_box(Widget parent, Widget above, int count, struct ToggleOption* options,
                 const char* title, int columns, XtCallbackProc toggle_cb);

void help_cb(Widget, XtPointer, XtPointer);         // main "Help...": a new help dialog
void options_help_cb(Widget, XtPointer, XtPointer); // options "Help...": a new help dialog
