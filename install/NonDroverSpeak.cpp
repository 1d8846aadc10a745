// install/NonDroverSpeak.cpp: condensing the file-package engine's error log.
//
// The log: an optional "messages:" line, "temp script:" lines, and per script the engine runs a
// "starting script: " line, later a "script stderr: [" line, the script's own error text, and
// "]" with a line end in front of "script complete: " and the rest of that line. What survives
// is the text in front of each script start and each script's own error text.
//
// A script may itself write lines shaped like the log. Each piece of the text is kept at most
// once (a lead ends at the next script start or the next error block, whichever comes first),
// and each search starts where the last one left off or is reused, so the cost is linear in
// the text; the result is then bounded by boundedText.
#include "install/FilePackPush.h"

#include "install/KeptOutput.h"

#include <algorithm>
#include <limits>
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

// Adds count to sum, which stays at ULLONG_MAX with more set once the total does not fit; a
// count of more than its number (moreCount) sets more too.
void addLeftOut(unsigned long long& sum, bool& more, unsigned long long count,
                bool moreCount = false) {
    const unsigned long long most = std::numeric_limits<unsigned long long>::max();
    if (count > most - sum) {
        sum = most;
        more = true;
    } else {
        sum += count;
    }
    more = more || moreCount;
}

} // namespace

Str boundedText(const Str& text) {
    if (text.length() <= kShownTextLimit)
        return text;
    const std::string all(text.chars(), static_cast<size_t>(text.length()));
    const size_t part = kShownTextLimit / 2;
    // The text left out: [begin, end), widened to hold whole every note of an earlier cut (the
    // command's output as KeptOutput kept it) that reaches into it. Such a note goes with it,
    // and the bytes it stood for are counted in the one note left.
    size_t begin = part, end = all.size() - part;
    // Counts of notes that a script wrote may not fit in one sum: the note then says "more
    // than".
    unsigned long long leftOut = 0;
    bool more = false;
    size_t notesLength = 0;
    size_t at = begin > KeptOutput::kLongestNote ? begin - KeptOutput::kLongestNote : 0;
    while ((at = all.find('\n', at)) != std::string::npos && at < end) {
        unsigned long long count = 0;
        bool moreCount = false;
        size_t after = KeptOutput::noteAt(all, at, count, moreCount);
        if (after == std::string::npos || after <= begin) {
            ++at;
            continue;
        }
        begin = std::min(begin, at);
        end = std::max(end, after);
        addLeftOut(leftOut, more, count, moreCount);
        notesLength += after - at;
        at = after;
    }
    addLeftOut(leftOut, more, end - begin - notesLength);
    std::string bounded = all.substr(0, begin);
    bounded += KeptOutput::note(leftOut, more);
    bounded.append(all, end, std::string::npos);
    return Str(bounded.data(), static_cast<int>(bounded.size()));
}

Str NonDroverSpeak(const Str& log) {
    const std::string text(log.chars(), static_cast<size_t>(log.length()));
    std::string result = "\n";
    size_t at = 0;
    if (text.compare(0, kMessages.size(), kMessages) == 0)
        at = kMessages.size();
    while (at < text.size() && text.compare(at, kTempScript.size(), kTempScript) == 0)
        at = afterLine(text, at);

    // The next script start at or after `at`, kept across turns: found again only once `at`
    // has passed it (npos stays npos: there is none further on either).
    size_t start = text.find(kStartingScript, at);
    while (at < text.size()) {
        if (start != std::string::npos && start < at)
            start = text.find(kStartingScript, at);
        size_t block = text.find(kScriptStderr, at);
        if (block == std::string::npos) {
            if (start != std::string::npos)
                result.append(text, at, start - at);
            break;
        }
        // The lead: the text in front of the script start, but never past this error block.
        if (start != std::string::npos)
            result.append(text, at, std::min(start, block) - at);
        size_t own = afterLine(text, block + kScriptStderr.size());
        size_t complete = text.find(kScriptComplete, own);
        if (complete == std::string::npos)
            break;
        result.append(text, own, complete - own);
        at = afterLine(text, complete + kScriptComplete.size());
    }
    if (result == "\n")
        return Str("");
    return boundedText(Str(result.data(), static_cast<int>(result.size())));
}
