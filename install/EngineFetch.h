// install/EngineFetch.h: the file-package engine of an install bundle that lies on the media
// host, fetched into a private directory on this machine, the way the packages come from there.
//
// The configuration names the bundle with the media's path (`@CDROM@/install_bundle`), a path
// on the media host. When that host is another machine, the bundle's engine is read from it
// through the media's host object into a fresh directory below this machine's temporary
// directory, and that directory serves as the bundle from then on: the local unpack runs the
// engine there, and copies to other targets are made from there.
//
// The fetched copies are remembered here, one per media host, bundle and engine path, until
// removeFetchedEngines deletes them with exactly the directories made for them.
#pragma once

#include "foundation/Str.h"

class InstallHost;

/// True when bundle lies within the media path of a media host that is another machine, so
/// that the bundle must be read from there.
bool bundleOnRemoteMedia(const Str& bundle);

/// The command run on the media host to check the engine before it is read: it prints
/// "ENGINE_SIZE=" and the size in bytes only for an executable regular file.
/// `P='/m/install_bundle/bin/a/fpdrive';if [ -f "$P" ] && [ -x "$P" ];then S=`wc -c
/// <"$P"`;echo "ENGINE_SIZE=$S";fi`
Str engineSizeCommand(const Str& path);
/// The size that engineSizeCommand reported, or -1 when its answer holds no valid size.
long parseEngineSize(const Str& output);

/// A local bundle directory holding engineInBundle as read from bundle on the media host
/// (fetched at the first call for that media host, bundle and engine; later calls return the
/// same directory). Returns "" when it cannot be had, with reason telling why; when the engine
/// is missing or not executable on the media host the status channel has carried
/// InstallCatalog 136 naming it.
Str fetchedBundle(const Str& bundle, const Str& engineInBundle, Str& reason);

/// Removes every fetched engine and exactly the directories made for it, then forgets them.
void removeFetchedEngines();
