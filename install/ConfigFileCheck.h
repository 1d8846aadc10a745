// ConfigFileCheck.h: whether a configuration file named with -z or -Z is to be read.
#pragma once

/// False, without a word, for an empty name; false, reported in the debug log and on
/// standard error, when the file does not open for reading or is a directory. A caller that
/// would replace the configuration keeps it then, instead of replacing it by an empty store.
bool readableConfigFile(const char* name);
