// install/HostFilesAnswer.cpp: finding the whole "Yes" or "No" line of a remote file read.
#include "install/HostFilesAnswer.h"

#include <algorithm>

namespace {

// A line longer than this is no answer, whatever it holds; only this much of it is kept.
const size_t kLongestAnswer = 3;

FileAnswer answerOf(const std::string& line, bool overlong) {
    if (overlong)
        return ANSWER_NONE;
    if (line == "Yes")
        return ANSWER_YES;
    if (line == "No")
        return ANSWER_NO;
    return ANSWER_NONE;
}

} // namespace

FileAnswer readFileAnswer(const std::function<long(char*, unsigned long)>& read,
                          std::string& seen) {
    seen.clear();
    std::string line;
    bool overlong = false;
    char buffer[99];
    for (;;) {
        long n = read(buffer, sizeof buffer);
        if (n <= 0)
            return answerOf(line, overlong);
        size_t length = static_cast<size_t>(n);
        seen.append(buffer, std::min(length, kSeenKept - seen.size()));
        for (size_t i = 0; i < length; ++i) {
            if (buffer[i] != '\n') {
                if (line.size() < kLongestAnswer)
                    line += buffer[i];
                else
                    overlong = true;
                continue;
            }
            FileAnswer answer = answerOf(line, overlong);
            if (answer != ANSWER_NONE)
                return answer;
            line.clear();
            overlong = false;
        }
    }
}
