// OwnFile.h: opening a file the run writes at a fixed, well-known path (the debug log, the
// status file) without being turned against another file.
#pragma once

/// Opens path for writing, created with mode 0664 when missing, and truncates it: without
/// following a symbolic link, without blocking on a FIFO planted there, and only when it is
/// a regular file of ours with no further link. Returns the descriptor (close-on-exec), or -1
/// with the reason in *refusal.
int openOwnFileTruncated(const char* path, const char** refusal);
