// ReadCap.h: the most bytes one file read from a host (an install index, a claim file) may
// bring, local or remote. A longer file is unreadable rather than read in part: what the
// engine reads must fit in one string.
#pragma once

/// Str::kMaxLength unless set otherwise.
long fileReadCap();

/// Sets the cap (at most Str::kMaxLength; a value below 0 counts as 0) and returns the one
/// it replaces. For tests, which cannot stream a gigabyte through a remote shell.
long setFileReadCap(long bytes);
