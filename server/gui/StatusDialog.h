// StatusDialog.h: the confirmation of a plan, the status dialog with its live transcript, and
// the worker thread that runs the installation while the dialog stays alive.
//
// The threads are the cooperative ones of substrate/threads: the toolkit main loop runs on
// the initial (dialog) thread, each confirmed run on one detached worker thread. Nothing runs
// in parallel, so the worker calls Motif directly and no lock guards the state below; the
// threads hand control to each other at fixed points (see StatusDialog.cpp).
//
// File-level state, and who writes it:
// - confirm_dialog, status_dialog: the dialogs created last (dialog thread).
// - status_text: the transcript of the status dialog created last (dialog thread); cleared
//   when that dialog is dismissed.
// - doing_it: 1 while the worker's do step runs (worker thread).
// - busy_cursor: the watch cursor, made once (dialog thread).
// StatusDialog.cpp keeps besides: whether a worker is alive and whether the last finished run
// failed (worker thread), how many confirmations wait for an answer (dialog thread), and
// whether the transcript ends in progress dots (whichever thread appends).
#pragma once

#include <X11/Intrinsic.h>

extern Widget confirm_dialog;
extern Widget status_dialog;
extern Widget status_text;
extern int doing_it;
extern Cursor busy_cursor;

/// Shows the plan text in a new "Confirm" question dialog under parent: "Continue Install"
/// starts the installation, Cancel (or the window manager's close) drops the plan. A plan
/// that cannot be carried out (runnable false: the check failed and planned nothing) gets an
/// insensitive "Continue Install" and Cancel as its default button.
void display_confirm_dialog(Widget parent, const char* text, bool runnable);
void continue_install_cb(Widget, XtPointer, XtPointer); // the status dialog and the worker
void cancel_install_cb(Widget, XtPointer, XtPointer);   // goodbye step, main window sensitive
/// Builds and shows a new "Status" dialog with its transcript and installs append_status as
/// the status callback. The transcript is as wide as a full row of transfer marks and its
/// size label in its font, unless the screen is too small for that. The window manager's
/// close is ignored while its run goes on and acts as OK afterwards.
void display_status_dialog();
/// The status callback: appends text to the current transcript (if any), then yields. Text
/// after a run of progress dots (".") starts on a line of its own, unless it is a progress
/// mark, which goes on with its row.
int append_status(const char* text);
void status_yield(XtPointer, XtIntervalId*); // the 2000 ms timer: yields while doing_it
/// The worker's body: do step, closing text, goodbye step, dialog usable again and showing
/// the outcome. Returns 0.
void* gui_doit_thread(void*);
/// OK of a finished status dialog (client data: the dialog): destroys it; after "Install &
/// Close" the program then ends (program_exit_status), but only while no worker is alive and
/// no confirmation waits.
void status_ok_cb(Widget, XtPointer, XtPointer);
/// Whether a worker thread is alive (from its creation to its end).
bool installation_running();
/// Whether a confirmation is shown and not yet answered.
bool confirmation_waiting();
/// Whether the last finished run ended with errors.
bool last_run_failed();
/// The status the program ends with: 1 when the last finished run ended with errors, else 0.
int program_exit_status();
/// The engine's sleep hook: nothing in this program.
void mySleep(int seconds);
/// The engine's hook between two passes of a polled read: yields to the other thread.
void pollPassHook();
