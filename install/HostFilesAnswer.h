// install/HostFilesAnswer.h: the answer of a remote file read, which says on standard error
// whether the file exists before its bytes come on standard output.
#ifndef INSTALL_HOSTFILESANSWER_H
#define INSTALL_HOSTFILESANSWER_H

#include <cstddef>
#include <functional>
#include <string>

enum FileAnswer { ANSWER_NONE = 0, ANSWER_YES, ANSWER_NO };

// Reads from the error stream through `read` (a read(2)-like call) until a whole line "Yes" or
// "No" arrives, or the stream ends (ANSWER_NONE). Other lines, such as a login message, a
// shell warning or "Yes" followed by a NUL byte, are skipped, so they can neither make a
// missing file look present nor hide the answer. A last "Yes" or "No" without its line end
// counts. The first kSeenKept bytes of what was read are left in seen: a host that
// floods the stream before its answer costs time, never memory.
const size_t kSeenKept = 4096;
FileAnswer readFileAnswer(const std::function<long(char*, unsigned long)>& read, std::string& seen);

#endif
