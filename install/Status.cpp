// Status.cpp - the status channel.
#include "install/Status.h"

#include "foundation/Message.h"
#include "install/DebugLog.h"
#include "platform/Memory.h"

#include <iostream>

namespace {

StatusCallback currentCallback = default_status_callback;
// Standard error at start; std::cerr exists before any static constructor
// that includes <iostream> runs, so taking its address here is safe.
std::ostream* statusStream = &std::cerr;

} // namespace

int status(const char* text) {
    if (!text)
        text = "";
    dbFile << '[' << text << ']' << std::endl;
    return currentCallback ? currentCallback(text) : 0;
}

void statusMessage(const Message& message) {
    char* text = message.bound();
    if (!text) {
        dbFile << "Bad null Message!" << std::endl;
        return;
    }
    status(text);
    mg_free(text);
}

StatusCallback set_status_callback(StatusCallback callback) {
    StatusCallback previous = currentCallback;
    currentCallback = callback;
    return previous;
}

std::ostream* set_status_stream(std::ostream* stream) {
    std::ostream* previous = statusStream;
    statusStream = stream;
    return previous;
}

int default_status_callback(const char* text) {
    if (statusStream) {
        *statusStream << (text ? text : "");
        statusStream->flush();
    }
    return 0;
}
