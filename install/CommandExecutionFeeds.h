// install/CommandExecutionFeeds.h: the inputs a command on a host can be fed (a text, a local
// stream such as a file or a pipe, a remote buffered read) and the progress marks that large
// transfers show on the status channel.
//
// A feed borrows its source: the caller opens and closes the file or pipe, and sets up and
// cleans up the remote read. Every feed logs to the stream it is given and shows its status
// texts through the function it is given, so the engine passes the debug log and `status`.
#ifndef INSTALL_COMMANDEXECUTIONFEEDS_H
#define INSTALL_COMMANDEXECUTIONFEEDS_H

#include "install/CommandExecutionPump.h"

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <string>

using StatusShow = std::function<void(const char*)>;

// The explanation shown once per run before the first progress mark.
extern const char* const kProgressExplanation;

// Whether text is a progress mark: one mark (">"), or the mark that ends a row of 50 and
// starts the next ("(25Mb)\n >"). Polling dots may come between marks; they belong to the row.
bool isProgressMark(const char* text);

// Progress marks of one transfer: ">" per mark, and every 51st mark "(25Mb)\n >", which closes
// a line of 50 marks. Before the first mark of the whole run (counted in explanationCount,
// the run's counter unless a test passes its own) the explanation is shown.
class ProgressMarks {
public:
    explicit ProgressMarks(StatusShow show, int* explanationCount = nullptr);
    void mark();

private:
    StatusShow show_;
    int* explanationCount_;
    int marks_ = 0;
};

// The whole input is one text, written as it stands. An empty text writes nothing.
class StringFeed : public InputFeed {
public:
    StringFeed(const char* data, size_t length, std::ostream& log);
    size_t nextChunk(const char*& data) override;
    void writeFailed(size_t sent) override;
    void finished(size_t sent) override;

private:
    const char* data_;
    size_t length_;
    bool handedOut_ = false;
    std::ostream& log_;
};

// A local file or pipe streamed in chunks of 16384 bytes; a progress mark is shown before
// every chunk whose number (from 1) is a multiple of 31.
class StreamFeed : public InputFeed {
public:
    static const size_t kChunkSize = 16384;

    StreamFeed(FILE* stream, std::ostream& log, StatusShow show, int* explanationCount = nullptr);
    size_t nextChunk(const char*& data) override;
    void writeFailed(size_t sent) override;
    // Logs the total that was read from the stream and shows ".".
    void report();

private:
    FILE* stream_;
    std::ostream& log_;
    StatusShow show_;
    ProgressMarks marks_;
    char buffer_[kChunkSize];
    long chunks_ = 0;
    long total_ = 0;
};

// The chunks of a remote buffered read; each chunk belongs to the feed, which releases it once
// it has been written (or when the feed ends). A progress mark is shown before the chunk that
// makes the bytes since the last mark exceed 524287.
class RemoteFeed : public InputFeed {
public:
    using NextChunk = std::function<int(char*&)>; // 0 at the end
    using Release = std::function<void(char*)>;

    RemoteFeed(NextChunk next, Release release, std::ostream& log, StatusShow show,
               int* explanationCount = nullptr);
    ~RemoteFeed() override;
    size_t nextChunk(const char*& data) override;
    void writeFailed(size_t sent) override;
    // Logs the total that was read and shows ".".
    void report();

private:
    NextChunk next_;
    Release release_;
    std::ostream& log_;
    StatusShow show_;
    ProgressMarks marks_;
    char* chunk_ = nullptr;
    long sinceMark_ = 0;
    long total_ = 0;
};

#endif
