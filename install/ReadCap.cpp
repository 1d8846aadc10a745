// ReadCap.cpp: the size cap of host file reads.
#include "install/ReadCap.h"

#include "foundation/Str.h"

namespace {

long cap = Str::kMaxLength;

} // namespace

long fileReadCap() {
    return cap;
}

long setFileReadCap(long bytes) {
    long previous = cap;
    cap = bytes < 0 ? 0 : bytes > Str::kMaxLength ? Str::kMaxLength : bytes;
    return previous;
}
