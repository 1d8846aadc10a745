// install/CommandExecutionMarkers.cpp: finding a command's output between the markers.
#include "install/CommandExecutionMarkers.h"

#include <cstring>

const char* const BEG_OF_STREAM = "BEG_OF_STREAM";
const char* const END_OF_STREAM = "END_OF_STREAM";

bool extractMarkedOutput(const std::string& raw, std::string& output) {
    output.clear();
    size_t begin = raw.find(BEG_OF_STREAM);
    size_t end = raw.rfind(END_OF_STREAM);
    if (begin == std::string::npos || end == std::string::npos)
        return false;
    // Skip the marker and the newline of its echo; stop before the bare echo's newline.
    size_t first = begin + strlen(BEG_OF_STREAM) + 1;
    if (end >= 1 && end - 1 > first)
        output = raw.substr(first, end - 1 - first);
    return true;
}
