// OutsideValues.h: the check of outside values before any shell text is built from them.
//
// Install-type locations (paths, defaults and choices from the index, the command line or
// the dialog, variables declared by the index included), variables given from outside
// (@NAME@=value on the command line, in a seed file or from the dialog), host names and the
// media (its host, and its path through @CDROM@) go into generated shell text unquoted, and
// that text runs as root. Each is checked in the form that reaches the shell: with its
// at-sign references substituted, for the host the text is built for, so that a reference
// cannot bring in configuration text the allow-list would refuse (isShellSafeValue).
//
// Start-up calls refusedOutsideValues() after the arguments are processed and refuses to go
// on when it is not empty: it prints the messages on standard error and exits with status 2.
// The check step calls refusedOutsideValues(host) for each host before anything runs on it
// and files the messages as failures ahead of the plan. The installation password is a
// secret that goes in as one quoted word: it is never checked, and a reference to it counts
// as empty here, so no message shows it. The configuration's own entries are shell text by
// design and are not checked.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

class InstallHost;

/// One message (ShellWord's refusedValueMessage) per refused value: install-type names that
/// hold a line end (refusedLineEndMessage; only a name from outside can), install-type
/// locations in table order (unsafeLocations), outside variables in store order (a name that
/// holds a line end refused in place of its value), then the server name, the host list, the
/// media host and the media path; empty when every value is acceptable. The values are
/// substituted for host (null: no host, as at start-up).
Array<Str> refusedOutsideValues(const InstallHost* host = nullptr);

/// value as it reaches the shell on host: its references substituted (the installation
/// password as the empty text); value itself when it holds no at-sign.
Str substitutedForCheck(const InstallHost* host, const Str& value);

/// The refusal of value as what when its substituted form (substitutedForCheck) does not pass
/// the allow-list; empty when it passes.
Str refusalOf(const InstallHost* host, const Str& what, const Str& value);
