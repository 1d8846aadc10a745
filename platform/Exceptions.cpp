// Exceptions.cpp - exception records, raising, and the per-thread frame stacks.
#include "platform/Exceptions.h"

#include "platform/Messages.h"
#include "platform/RunningThread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

const krx_context emptyContext{};

namespace {

// Each text is duplicated into the sequence, and a null entry becomes "", so the list never holds
// a null element. seq_add gets the pointer's address, so the sequence stores the char* itself.
void initTexts(KRX_Types_StringList* texts, const char* const* source, std::size_t count) {
    seq_init(texts);
    for (std::size_t i = 0; i < count; ++i) {
        char* copy = mg_strdup(source[i] ? source[i] : "");
        seq_add(texts, &copy, sizeof copy);
    }
}

// A deep copy: every string is duplicated and the text list goes through the generic copy, so
// source and copy can be released separately.
void copyException(_TypeCode*, const void* src, void* dst) {
    const krx_exception* from = static_cast<const krx_exception*>(src);
    krx_exception* to = static_cast<krx_exception*>(dst);
    to->typeChain = mg_strdup(from->typeChain);
    to->catalog = mg_strdup(from->catalog);
    to->number = from->number;
    to->defaultText = mg_strdup(from->defaultText);
    to->time = from->time;
    _t_copy_context context{};
    _t_generic_copy(TC_KRX_Types_StringList, &context, &from->texts, &to->texts);
}

// Frees the members but not the record itself. The pointers are nulled afterwards so they no
// longer point at freed memory.
void releaseException(_TypeCode*, void* data) {
    krx_exception* exception = static_cast<krx_exception*>(data);
    mg_free(exception->typeChain);
    mg_free(exception->catalog);
    mg_free(exception->defaultText);
    krx_free_generic(&exception->texts, TC_KRX_Types_StringList);
    exception->typeChain = exception->catalog = exception->defaultText = nullptr;
}

// The type record ties the exception's size to the copy and release hooks that generic copy and
// free code call.
_TypeCode exceptionRecord{TypeKind::exception, "Exception",     sizeof(krx_exception), nullptr,
                          copyException,       releaseException};

} // namespace

_TypeCode* const TC_krx_exception = &exceptionRecord;

krx_exception* krx_exception_new(const char* typeChain, const char* catalog, long number,
                                 const char* defaultText, std::time_t time, const krx_context*,
                                 const char* const* texts, std::size_t textCount) {
    // A null type chain becomes "Exception", and a null catalog or default text becomes "", so
    // every string member is set. mg_calloc zeroes the rest before the fields are filled.
    krx_exception* exception = static_cast<krx_exception*>(mg_calloc(sizeof(krx_exception)));
    exception->typeChain = mg_strdup(typeChain ? typeChain : "Exception");
    exception->catalog = mg_strdup(catalog ? catalog : "");
    exception->number = number;
    exception->defaultText = mg_strdup(defaultText ? defaultText : "");
    exception->time = static_cast<long>(time);
    initTexts(&exception->texts, texts, textCount);
    return exception;
}

// A null exception is ignored. Otherwise the members go first, then the record.
void krx_exception_free(krx_exception* exception) {
    if (!exception)
        return;
    releaseException(TC_krx_exception, exception);
    mg_free(exception);
}

krx_exception* _create_SysAdminException_ExEntryNotFound(const char* typeChain, const char* catalog,
                                                         long number, const char* defaultText,
                                                         std::time_t time,
                                                         const krx_context* context,
                                                         const char* first, const char* second) {
    const char* texts[] = {first, second};
    return krx_exception_new(typeChain, catalog, number, defaultText, time, context, texts, 2);
}

// The chain holds type names separated by single colons, and a name matches only a whole segment.
// With "A::B:Exception", "A::B" and "Exception" match, while "A" does not.
bool krx_exception_is_a(const krx_exception* exception, const char* typeName) {
    if (!exception || !typeName)
        return false;
    const std::string chain = exception->typeChain ? exception->typeChain : "";
    const std::string wanted = typeName;
    std::size_t start = 0;
    // start may equal the size, so the empty segment after a final colon is compared too. An empty
    // chain gets one comparison against "".
    while (start <= chain.size()) {
        // A type ends at a single colon; "::" belongs to a scoped name.
        std::size_t end = start;
        while (end < chain.size()) {
            if (chain[end] == ':') {
                if (end + 1 < chain.size() && chain[end + 1] == ':') {
                    end += 2;
                    continue;
                }
                break;
            }
            ++end;
        }
        if (chain.compare(start, end - start, wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The default text is formatted with the exception itself as its argument. The caller frees the
// result with mg_free, as endUncaught does.
char* real_ex_msg_bind(_TypeCode* type, void* value, void*, void*) {
    if (!value || !type)
        return nullptr;
    any argument{type, value};
    const krx_exception* exception = static_cast<const krx_exception*>(value);
    return krx_format(exception->defaultText, &argument);
}

any ex_to_any(_TypeCode* type, void* value) {
    return any{type ? type : TC_null, value};
}

// The frames of every thread, keyed by the thread's identity.  A thread's
// entry exists only while it has a frame open or a body running.
struct FrameRegistry {
    // innermost tops the chain of open frames linked through outer_, and running counts the bodies
    // now inside runBody.
    struct ThreadFrames {
        TryFrame* innermost = nullptr;
        int running = 0;
    };

    static std::map<const void*, ThreadFrames>& threads() {
        // Never destroyed: frames may still close during process exit.
        static auto* table = new std::map<const void*, ThreadFrames>;
        return *table;
    }

    static ThreadFrames* find(const void* thread) {
        auto& table = threads();
        auto found = table.find(thread);
        return found == table.end() ? nullptr : &found->second;
    }

    // Only entries with no open frame and no running body are erased, so finished threads do not
    // stay in the map.
    static void forgetIfIdle(const void* thread) {
        auto& table = threads();
        auto found = table.find(thread);
        if (found != table.end() && !found->second.innermost && found->second.running == 0)
            table.erase(found);
    }

    // Walks outward from the innermost frame and returns the first one holding a caught exception;
    // the eh_current functions report that frame.
    static TryFrame* holdingFrame() {
        ThreadFrames* frames = find(krx_running_thread());
        for (TryFrame* frame = frames ? frames->innermost : nullptr; frame; frame = frame->outer_)
            if (frame->caught_)
                return frame;
        return nullptr;
    }
};

namespace {

// Flushes stdio first so that earlier output comes before the report. The report is then written
// straight to the descriptor, always ending in a line end, and the process exits with 1.
[[noreturn]] void endUncaught(krx_exception* exception) {
    char* text = real_ex_msg_bind(TC_krx_exception, exception, nullptr, nullptr);
    std::string report = text ? text : "";
    mg_free(text);
    krx_exception_free(exception);
    if (report.empty() || report.back() != '\n')
        report += '\n';
    std::fflush(nullptr);
    ssize_t ignored = write(STDERR_FILENO, report.data(), report.size());
    (void)ignored;
    std::exit(1);
}

[[noreturn]] void frameFault(const char* what) {
    std::fprintf(stderr, "krx: exception frame fault: %s\n", what);
    std::abort();
}

} // namespace

// A C++ throw happens only while this thread has a body inside runBody, where the catch waits.
// Open frames without a running body do not count, and the process then reports the exception and
// ends.
void eh_throw(krx_exception* exception) {
    if (!exception)
        frameFault("eh_throw of a null exception");
    FrameRegistry::ThreadFrames* frames = FrameRegistry::find(krx_running_thread());
    if (!frames || frames->running == 0)
        endUncaught(exception);
    throw RaisedException(exception);
}

// Pushes the frame on its thread's stack; operator[] creates the thread's entry for its first
// frame.
TryFrame::TryFrame() : thread_(krx_running_thread()) {
    FrameRegistry::ThreadFrames& frames = FrameRegistry::threads()[thread_];
    outer_ = frames.innermost;
    frames.innermost = this;
}

// Frames must close on their own thread in reverse order of opening, or the process aborts. A
// caught exception still held is freed with the frame.
TryFrame::~TryFrame() {
    FrameRegistry::ThreadFrames* frames = FrameRegistry::find(thread_);
    if (!frames || frames->innermost != this)
        frameFault("a frame closed out of order");
    frames->innermost = outer_;
    FrameRegistry::forgetIfIdle(thread_);
    krx_exception_free(caught_);
}

// Returns 1 when the body raised, with the exception kept in caught_ in place of any earlier one,
// and 0 when it returned. Running lives inside the try, so the count drops during unwinding before
// the catch runs. Other C++ exceptions are not caught here.
int TryFrame::runBody(void (*call)(void*), void* body) {
    struct Running {
        const void* thread;
        explicit Running(const void* t) : thread(t) { ++FrameRegistry::threads()[thread].running; }
        ~Running() {
            --FrameRegistry::threads()[thread].running;
            FrameRegistry::forgetIfIdle(thread);
        }
    };
    if (krx_running_thread() != thread_)
        frameFault("a frame run on another thread");
    try {
        Running running(thread_);
        call(body);
    } catch (RaisedException& raised) {
        krx_exception_free(caught_);
        // The frame takes the record from the thrown object and owns it from now on.
        caught_ = raised.release();
        return 1;
    }
    return 0;
}

bool TryFrame::handle(const char* typeName) const {
    return caught_ && krx_exception_is_a(caught_, typeName);
}

// caught_ is cleared before rethrowing so the destructor does not free the record now travelling
// outward. With no running body outside, eh_throw ends the process.
void TryFrame::again() {
    if (!caught_)
        return;
    krx_exception* passed = caught_;
    caught_ = nullptr;
    eh_throw(passed);
}

_TypeCode* eh_curtype() {
    return FrameRegistry::holdingFrame() ? TC_krx_exception : TC_null;
}

_TypeCode* eh_current_type() {
    return eh_curtype();
}

// The exception stays owned by its frame and is freed when that frame closes.
void* eh_current_exception() {
    TryFrame* frame = FrameRegistry::holdingFrame();
    return frame ? const_cast<krx_exception*>(frame->exception()) : nullptr;
}

MemoryList* eh_ml_current() {
    FrameRegistry::ThreadFrames* frames = FrameRegistry::find(krx_running_thread());
    if (frames && frames->innermost)
        return frames->innermost->memory();
    // Allocations outside every frame live for the whole run.
    static auto* runList = new MemoryList;
    // Allocations made outside every frame all go to this one list.
    return runList;
}
