// HostCleanUp.h: the one command that cleans up a target host at the end of an attempt.
//
// What an attempt leaves on a host until its goodbye: the queued removals (claim files, the
// copied engine), the directories its scout made (InstallHost::scoutCreated), and the private
// directory of an engine copy. All of it goes in one command per host.
#pragma once

#include "foundation/Array.h"
#include "foundation/Str.h"

class InstallHost;

/// The clean-up command: "rm -f" of the files (rm never follows a link standing in a file's
/// place), then "rmdir" of the made directories, deepest first (longest path first; rmdir
/// leaves alone a directory that is not empty or is a link, and its complaints are dropped),
/// then `more` (a command of its own, such as the removal of an engine copy). Every path is
/// one quoted word. "" when there is nothing to do.
///
/// For example, files {"/opt/k/KRX_BIN"} and directories {"/opt/k", "/opt/k/bin"} with no more:
///   rm -f '/opt/k/KRX_BIN';rmdir '/opt/k/bin' '/opt/k' 2>/dev/null
Str hostCleanUpCommand(const Array<Str>& files, const Array<Str>& madeDirectories, const Str& more);

/// Runs the clean-up command of host with the files to remove, the directories its scout made
/// and the removal of the engine copies this host object made (which are then forgotten; their
/// paths among the files go only with that removal). Runs nothing when there is nothing to do.
/// Outcomes are not looked at.
void cleanUpHost(const InstallHost& host, const Array<Str>& files);
