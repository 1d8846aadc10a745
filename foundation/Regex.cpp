// Regex.cpp: Regex over the GNU regular-expression interface of the C library.
//
// The engine keeps its compiled program, fast map and translation table in the pattern
// buffer and allocates the register arrays on the first search; everything it allocates is
// released with regfree() and free(). The translation table belongs to the caller, so it is
// unhooked before regfree(), which would otherwise free it.
#include "foundation/Regex.h"

#include "foundation/LibError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex.h>

namespace {

// Registers a caller may ask about; the engine may fill fewer (groups + 2).
constexpr int kRegisterLimit = 30;
constexpr int kFastmapSize = 256;

template <typename T> T* allocateZeroed() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

void releaseRegisters(re_registers* reg) {
    std::free(reg->start);
    std::free(reg->end);
    std::free(reg);
}

void releasePattern(re_pattern_buffer* buf) {
    buf->translate = nullptr;
    regfree(buf);
    std::free(buf);
}

} // namespace

Regex::Regex(const char* pattern, int fast, int bufsize, const char* translation)
    : Regex(pattern, fast, bufsize, translation, nullptr) {}

Regex::Regex(const char* pattern, int fast, int bufsize, const char* translation,
             const char** failureOut) {
    if (!pattern)
        pattern = "";
    size_t patternLength = std::strlen(pattern);
    buf = allocateZeroed<re_pattern_buffer>();
    reg = allocateZeroed<re_registers>();
    if (fast)
        buf->fastmap = static_cast<char*>(std::malloc(kFastmapSize));
    buf->translate = reinterpret_cast<unsigned char*>(const_cast<char*>(translation));
    size_t codeSize = std::max<size_t>(bufsize > 0 ? size_t(bufsize) : 1, patternLength);
    buf->buffer = static_cast<decltype(buf->buffer)>(std::malloc(codeSize));
    buf->allocated = codeSize;

    const char* failure = re_compile_pattern(pattern, patternLength, buf);
    if (failure) {
        releasePattern(buf);
        releaseRegisters(reg);
        buf = nullptr;
        reg = nullptr;
        if (!failureOut)
            lib_fatal_error("Regex", failure);
        *failureOut = failure;
        return;
    }
    if (fast)
        re_compile_fastmap(buf);
}

std::unique_ptr<Regex> Regex::compiled(const char* pattern, const char** failure) {
    const char* message = nullptr;
    std::unique_ptr<Regex> regex(new Regex(pattern, 0, 40, nullptr, &message));
    if (failure)
        *failure = message;
    if (message)
        return nullptr;
    return regex;
}

Regex::~Regex() {
    if (buf)
        releasePattern(buf);
    if (reg)
        releaseRegisters(reg);
}

int Regex::search(const char* s, int len, int& matchlen, int startpos) const {
    matchlen = 0;
    int start = startpos;
    int range = len - startpos;
    if (startpos < 0) {
        start = len + startpos;
        if (start < 0)
            return -1;
        range = -start;
    }
    int found = re_search_2(buf, nullptr, 0, s, len, start, range, reg, len);
    if (found >= 0)
        matchlen = reg->end[0] - reg->start[0];
    return found;
}

int Regex::match(const char* s, int len, int pos) const {
    if (pos < 0) {
        int prefix = len + pos;
        if (prefix < 0)
            return -1;
        return re_match_2(buf, nullptr, 0, s, prefix, 0, reg, prefix);
    }
    if (pos > len)
        return -1;
    return re_match_2(buf, nullptr, 0, s, len, pos, reg, len);
}

int Regex::match_info(int& start, int& length, int nth) const {
    if (nth < 0 || nth >= kRegisterLimit || reg->start == nullptr ||
        size_t(nth) >= size_t(reg->num_regs))
        return 0;
    start = reg->start[nth];
    length = reg->end[nth] - reg->start[nth];
    return start >= 0 && length >= 0;
}

int Regex::OK() const {
    int compiled = buf != nullptr && buf->buffer != nullptr;
    if (!compiled)
        lib_report_error("Regex", "invariant failure");
    return compiled;
}

// Built at start-up, destroyed at exit in the reverse order of these definitions.
const Regex RXwhite("[ \n\t\r\v\f]+", 1);
const Regex RXint("-?[0-9]+", 1);
const Regex RXdouble("-?\\([0-9]+\\.[0-9]*\\|[0-9]+\\|\\.[0-9]+\\)\\([eE][-+]?[0-9]+\\)?", 1, 200);
const Regex RXalpha("[A-Za-z]+", 1);
const Regex RXlowercase("[a-z]+", 1);
const Regex RXuppercase("[A-Z]+", 1);
const Regex RXalphanum("[0-9A-Za-z]+", 1);
const Regex RXidentifier("[A-Za-z_][A-Za-z0-9_]*", 1);
