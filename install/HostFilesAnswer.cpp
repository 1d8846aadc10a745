// install/HostFilesAnswer.cpp: finding the whole "Yes" or "No" line of a remote file read.
#include "install/HostFilesAnswer.h"

namespace {

FileAnswer answerOf(const std::string& line) {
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
    size_t lineStart = 0;
    char buffer[99];
    for (;;) {
        long n = read(buffer, sizeof buffer);
        if (n <= 0)
            return answerOf(seen.substr(lineStart));
        seen.append(buffer, static_cast<size_t>(n));
        size_t newline;
        while ((newline = seen.find('\n', lineStart)) != std::string::npos) {
            FileAnswer answer = answerOf(seen.substr(lineStart, newline - lineStart));
            lineStart = newline + 1;
            if (answer != ANSWER_NONE)
                return answer;
        }
    }
}
