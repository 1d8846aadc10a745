// StatusFile.h: the file that receives the plan text of every Install.
#pragma once

/// Replaces the contents of the file at path with text followed by three newlines. The path
/// is opened like the debug log: no symbolic link is followed, and only a regular file of
/// ours without further links is truncated and written (a new one gets mode 0664 less the
/// umask). Any other file is left alone. A failure is reported on standard error and in the
/// debug log; returns whether the whole text was written.
bool write_status_file(const char* path, const char* text);
