// OutsideValues.h: the check of outside values before any shell text is built from them.
//
// Install-type locations (paths, defaults and choices from the index, the command line or
// the dialog), host names and the media (its host, and its path through @CDROM@) go into
// generated shell text unquoted, and that text runs as root. Start-up and the check step call
// refusedOutsideValues() after the arguments are processed and refuse to go on when it is not
// empty: start-up prints the messages on standard error and exits with status 2; the check step
// files them as failures ahead of the plan, so that nothing runs. Variables (types written between
// at-signs) are free text and the installation password is a secret: neither is checked.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

/// One message (ShellWord's refusedValueMessage) per refused value, in table order, then the
/// server name, the host list, the media host and the media path; empty when every value is
/// acceptable.
Array<Str> refusedOutsideValues();
