// ServerInstall.h: the three steps of a server installation attempt (check, do, goodbye) and
// the entry points the dialog calls for them.
#pragma once

#include <ostream>

/// The closing lines of a run's transcript.
inline constexpr char kClosingText[] = "\nCompleted.";
inline constexpr char kClosingWithErrorsText[] = "\nCompleted with errors.";

/// The check step: applies the arguments, identifies the server host, plans, and writes the
/// failures and the plan to out.
void zev_install_check(int argc, char** argv, std::ostream& out);
/// The do step: runs the plan and registers the installation. Returns 1 when every push,
/// script and the registration succeeded and the check left nothing out with a failure (a
/// warning alone leaves nothing out), else 0; what was left out is shown again then.
int zev_install_doit();
/// The do step's second half, after the plan has run: registers the installation on the
/// server host. Returns 1 when it was registered or the configuration has no registration
/// script; 0 when the server host is missing (the status line says why) or registration failed.
int registerInstallation();
/// The goodbye step: removes queued temporary files, deletes the hosts, empties the plan.
void zev_goodbye();

/// Runs the check step with the dialog's vector (title, then name=value pairs, ended by a
/// null pointer) and stores the check's text, which the caller frees with free(), in *text.
/// Returns 1.
int gui_zev_install_check(int argc, char** argv, char** text);
/// Whether the last check step (gui_zev_install_check) filed failures, or found no server
/// name, and planned no operation: a plan that cannot be carried out. Read it before the
/// goodbye step, which forgets the failures and the plan.
bool gui_zev_check_failed();
/// Runs the do step and stores the closing line of the transcript (a constant text the
/// caller must not free) in *text: kClosingText, or kClosingWithErrorsText when a push, a
/// script or the registration failed or the check left something out. Returns 1.
int gui_zev_install_doit(const char** text);
/// Runs the goodbye step and restores the argument state that start-up left.
void gui_zev_goodbye();
