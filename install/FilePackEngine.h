// install/FilePackEngine.h: the file-package engine on a push's target host: found in the
// install bundle for the local host, copied once per run into a private directory on any other.
// A bundle within the media path of a media host that is another machine is on that host: its
// engine is fetched from there first (EngineFetch.h) and the fetched copy serves as the bundle.
//
// The copies made in a run are remembered here (with a copy of the host object that reached
// them, so they can be removed after the host objects are gone) until removeEngineCopies.
#pragma once

#include "foundation/Str.h"
#include "install/FilePackCommands.h"

#include <vector>

class FilePack;
class InstallHost;

/// The install bundle of the run's phase, substituted for host: `InstallBundle` in the server
/// phase, else `ClientBundle` or the default client bundle (both written to the debug log).
Str installBundle(const InstallHost& host);
/// The engine's path inside a bundle: "bin/" + interpreter type + "/" + the `fpengine` value.
Str engineInBundle(const InstallHost& host);

/// The run's temporary directory on host: the configuration's TmpDir for it, "/tmp" when that
/// is empty; host null means this machine.
Str tmpDirOf(const InstallHost* host);

/// Makes the engine usable on host and returns its path there; sets the host's engineThere.
/// Returns "" when the engine cannot be used there, with reason telling why; when the bundle's
/// engine is missing or not executable the status channel has carried InstallCatalog 136.
/// A copy to another host queues the removal of the copied engine with the run's host group.
Str engineOnHost(InstallHost& host, const FilePack& pack, Str& reason);

/// Where the ready engine copy that this very host object made lies; false when it has none
/// (this machine runs the bundle's engine).
bool readyEngineCopy(const InstallHost& host, EngineCopyPlace& place);
/// After an unpack with the host's copy that did not come back to its end: the keeper there
/// (see unpackCommand) may have removed the copy, and another user may have made its name
/// since, so it is never run again (the next push makes a new copy) and only removed as
/// engineRemovalCommand does.
void engineCopyMayBeGone(InstallHost& host);

/// The removal command of the engine copies that this very host object made (joined by ";"),
/// which are then forgotten; "" when it made none. The clean-up folds it into the host's one
/// clean-up command; the copies' paths are added to engines, so that they go only that way.
Str takeEngineRemovals(const InstallHost& host, std::vector<Str>& engines);

/// Removes every engine copy of the run (those fetched from the media host too) and exactly the
/// private directories made for them, then forgets them. Part of the clean-up.
void removeEngineCopies();
