// OwnFile.h: opening a file the run writes at a fixed, well-known path (the debug log, the
// status file) without being turned against another file.
#pragma once

#include <cstddef>

/// Opens path for writing, created with mode 0664 when missing, and truncates it: without
/// following a symbolic link, without blocking on a FIFO planted there, and only when it is
/// a regular file of ours with no further link. Returns the descriptor (close-on-exec), or -1
/// with the reason in *refusal.
int openOwnFileTruncated(const char* path, const char** refusal);

/// Writes all length bytes of data to fd, going on after an interrupted or short write.
/// Returns false when a write fails (errno says why) or writes nothing.
bool writeWhole(int fd, const char* data, std::size_t length);
