// install/CommandExecutionMarkers.h: the marker lines around a command's own output, and
// cutting that output out of whatever the host's shell printed.
#ifndef INSTALL_COMMANDEXECUTIONMARKERS_H
#define INSTALL_COMMANDEXECUTIONMARKERS_H

#include <string>

extern const char* const BEG_OF_STREAM; // "BEG_OF_STREAM"
extern const char* const END_OF_STREAM; // "END_OF_STREAM"

// The command's output in raw: from after the first begin marker and the newline of its echo
// to before the newline that precedes the last end marker. Returns false when a marker is
// missing; output is then empty. Both markers present with nothing (or a reversed range)
// between them give true and an empty output.
bool extractMarkedOutput(const std::string& raw, std::string& output);

#endif
