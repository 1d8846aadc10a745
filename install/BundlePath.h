// install/BundlePath.h: the install bundle's path made absolute before anything runs from it.
//
// A push runs the bundle's engine after changing into its target directory, so a relative
// bundle path would name a directory below the target, which whoever can write there controls.
// Every relative InstallBundle entry of the configuration (from a -z or -Z file, or set as
// @InstallBundle@=... on the command line, in a seed file or by the check step's arguments) is
// therefore made absolute against the working directory, as a relative media path is, when
// the media is on this machine or not set. With the media on another host the bundle usually
// lies on the media there, and nothing says whether a relative path means this machine or that
// host: it is refused. A value that begins with a reference (`@CDROM@/install_bundle`) is left
// to its substitution; what a push gets from it is checked there (bundlePathRefusal).
#pragma once

#include "foundation/Str.h"

class Cdrom;
class Configuration;

/// Makes every relative InstallBundle entry of config absolute (each change logged), or, when
/// one is relative and media is on another host, returns the refusal (one line, no line end)
/// and changes nothing. Returns "" when every entry is acceptable.
Str makeInstallBundlesAbsolute(Configuration& config, const Cdrom& media);

/// Why nothing may run from bundle (a push's substituted bundle): "" when it is an absolute
/// path.
Str bundlePathRefusal(const Str& bundle);
