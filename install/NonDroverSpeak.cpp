// install/NonDroverSpeak.cpp: condensing the file-package engine's error log.
//
// The log: an optional "messages:" line, "temp script:" lines, and per script the engine runs a
// "starting script: " line, later a "script stderr: [" line, the script's own error text, and
// "]" with a line end in front of "script complete: " and the rest of that line. What survives
// is the text in front of each script start and each script's own error text.
#include "install/FilePackPush.h"

#include <string>

namespace {

const std::string kMessages = "messages:\n";
const std::string kTempScript = "temp script:";
const std::string kStartingScript = "starting script: ";
const std::string kScriptStderr = "script stderr: [";
const std::string kScriptComplete = "]\nscript complete: ";

// The position after the line that holds at: past its line end, or the end of the text.
size_t afterLine(const std::string& text, size_t at) {
    size_t end = text.find('\n', at);
    return end == std::string::npos ? text.size() : end + 1;
}

} // namespace

Str NonDroverSpeak(const Str& log) {
    const std::string text(log.chars(), static_cast<size_t>(log.length()));
    std::string result = "\n";
    size_t at = 0;
    if (text.compare(0, kMessages.size(), kMessages) == 0)
        at = kMessages.size();
    while (at < text.size() && text.compare(at, kTempScript.size(), kTempScript) == 0)
        at = afterLine(text, at);

    while (at < text.size()) {
        size_t start = text.find(kStartingScript, at);
        std::string lead = start == std::string::npos ? "" : text.substr(at, start - at);
        size_t block = text.find(kScriptStderr, at);
        if (block == std::string::npos) {
            result += lead;
            break;
        }
        block = afterLine(text, block + kScriptStderr.size());
        size_t complete = text.find(kScriptComplete, block);
        result += lead;
        if (complete == std::string::npos)
            break;
        result.append(text, block, complete - block);
        at = afterLine(text, complete + kScriptComplete.size());
    }
    if (result == "\n")
        return Str("");
    return Str(result.data(), static_cast<int>(result.size()));
}
