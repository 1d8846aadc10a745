// install/CommandExecutionFeeds.cpp: text, stream and remote inputs of host commands.
#include "install/CommandExecutionFeeds.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Shared by every ProgressMarks built without a counter of its own, so the explanation appears
// once however many transfers the run makes.
int runExplanationCount = 0;

const int kMarksPerLine = 50;
// At 16384 bytes a chunk, 31 chunks are 507904 bytes per mark.
const long kChunksPerMark = 31;
const long kRemoteBytesPerMark = 524288;
// The texts of a progress mark: one mark, and the mark that ends a row and starts the next.
const char* const kProgressMark = ">";
const char* const kProgressRowEnd = "(25Mb)\n >";

// The end of a transfer: its total in the debug log, and "." on the status channel.
void reportTotal(std::ostream& log, const StatusShow& show, const char* format, long total) {
    char line[80];
    snprintf(line, sizeof line, format, total);
    log << line << std::endl;
    show(".");
}

} // namespace

const char* const kProgressExplanation =
    "each `>' represents 500 kbytes transfered.\n each '.' means that the current operation is "
    "still processing.\n ";

bool isProgressMark(const char* text) {
    return text &&
           (std::strcmp(text, kProgressMark) == 0 || std::strcmp(text, kProgressRowEnd) == 0);
}

ProgressMarks::ProgressMarks(StatusShow show, int* explanationCount)
    : show_(std::move(show)),
      explanationCount_(explanationCount ? explanationCount : &runExplanationCount) {}

void ProgressMarks::mark() {
    // The counter is bumped on every mark but only its first increment to 1 shows the explanation.
    if (++*explanationCount_ == 1)
        show_(kProgressExplanation);
    // The row end holds a ">" itself, so marks_ restarts at 1: each later row is that ">" plus 49
    // single marks, then the next row end.
    if (++marks_ == kMarksPerLine + 1) {
        marks_ = 1;
        show_(kProgressRowEnd);
    } else {
        show_(kProgressMark);
    }
}

StringFeed::StringFeed(const char* data, size_t length, std::ostream& log)
    : data_(data), length_(length), log_(log) {}

size_t StringFeed::nextChunk(const char*& data) {
    // The whole text goes out in one chunk; the next call returns 0, which makes the pump close
    // the command's input.
    if (handedOut_)
        return 0;
    handedOut_ = true;
    data = data_;
    return length_;
}

void StringFeed::writeFailed(size_t) {
    log_ << "short write to remote command!" << std::endl;
}

void StringFeed::finished(size_t sent) {
    if (length_ > 0)
        log_ << "sent " << sent << " bytes to command" << std::endl;
}

StreamFeed::StreamFeed(FILE* stream, std::ostream& log, StatusShow show, int* explanationCount)
    : stream_(stream), log_(log), show_(show), marks_(show, explanationCount) {
    log_ << "Sending " << kChunkSize << " byte chunks to the stream." << std::endl;
}

size_t StreamFeed::nextChunk(const char*& data) {
    // A read error and the end of the stream both return 0 and end the input alike.
    size_t n = fread(buffer_, 1, kChunkSize, stream_);
    if (n == 0)
        return 0;
    total_ += static_cast<long>(n);
    if (++chunks_ % kChunksPerMark == 0)
        marks_.mark();
    data = buffer_;
    return n;
}

void StreamFeed::writeFailed(size_t) {
    log_ << "Input write to rcmd failed" << std::endl;
}

void StreamFeed::report() {
    reportTotal(log_, show_, "...sent %ld bytes to remote command", total_);
}

RemoteFeed::RemoteFeed(NextChunk next, Release release, std::ostream& log, StatusShow show,
                       int* explanationCount)
    : next_(std::move(next)), release_(std::move(release)), log_(log), show_(show),
      marks_(show, explanationCount) {}

RemoteFeed::~RemoteFeed() {
    // Releases a chunk still held when the feed ends before asking for another, such as after a
    // failed write.
    if (chunk_)
        release_(chunk_);
}

size_t RemoteFeed::nextChunk(const char*& data) {
    // The pump asks again only once the pending bytes are written, so the previous chunk is no
    // longer in use here.
    if (chunk_) {
        release_(chunk_);
        chunk_ = nullptr;
    }
    char* chunk = nullptr;
    int n = next_(chunk);
    if (n <= 0)
        return 0;
    chunk_ = chunk;
    total_ += n;
    sinceMark_ += n;
    if (sinceMark_ >= kRemoteBytesPerMark) {
        marks_.mark();
        // One mark per chunk at most; the modulo keeps the overflow, e.g. 1100000 bytes since the
        // last mark leave 51424.
        sinceMark_ %= kRemoteBytesPerMark;
    }
    data = chunk_;
    return static_cast<size_t>(n);
}

void RemoteFeed::writeFailed(size_t) {
    log_ << "Remote read input write to rcmd failed" << std::endl;
}

void RemoteFeed::report() {
    reportTotal(log_, show_, "...remote sent %ld bytes to remote command", total_);
}
