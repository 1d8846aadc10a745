// Exceptions.h - runtime exceptions and the exception frames that catch them.
//
// An exception is a krx_exception record: a type chain, the catalog message
// that describes it and its text fields.  eh_throw raises one; it travels as
// a C++ exception to the innermost TryFrame of the running thread that is
// running its body (TryFrame::run), unwinding that thread's stack only, so
// destructors run and nothing leaks.  Every cooperative thread has its own
// frames: a throw never crosses to another thread's stack.  An exception
// that reaches no frame of its thread ends the process: its bound message
// goes to standard error and the exit status is 1.
//
// Frames close in the reverse order of opening (they live on the stack).
// Each frame owns a memory list (ml_malloc) that is freed when it closes,
// and the exception it caught, which again() passes outward.
//
// The handling code runs after run() has returned, outside any C++ handler,
// so it may yield to other threads:
//
//     TryFrame frame;
//     if (frame.run([&] { work(); })) {
//         if (!frame.handle("Exception"))
//             frame.again(); // does not return
//         char* text = real_ex_msg_bind(eh_curtype(), eh_current_exception(), 0, 0);
//         ... text ...
//         mg_free(text);
//     }
#pragma once

#include "platform/Memory.h"
#include "platform/Types.h"

#include <ctime>

/// The runtime's context record; the runtime keeps one empty instance.
struct krx_context {
    int unused;
};
extern const krx_context emptyContext;

/// An exception.  Fields used for binding, in order: 1 the type chain,
/// 2 the catalog, 3 the number, 4 the default text, 5 the time, 6 the
/// context (always empty), then the texts from 7 on.
struct krx_exception {
    char* typeChain; // "Exception:UserException:...", innermost type last
    char* catalog;
    long number;
    char* defaultText;
    long time;
    KRX_Types_StringList texts;
};

extern _TypeCode* const TC_krx_exception;

/// A new exception record holding copies of everything given; the context is
/// not kept.  Freed by the frame that catches it, or with krx_exception_free.
krx_exception* krx_exception_new(const char* typeChain, const char* catalog, long number,
                                 const char* defaultText, std::time_t time,
                                 const krx_context* context, const char* const* texts,
                                 std::size_t textCount);
void krx_exception_free(krx_exception* exception);

/// The system-administration exception entry-not-found, with two texts
/// (fields 7 and 8: the media and the index name as the installer uses it).
krx_exception* _create_SysAdminException_ExEntryNotFound(const char* typeChain, const char* catalog,
                                                         long number, const char* defaultText,
                                                         std::time_t time,
                                                         const krx_context* context,
                                                         const char* first, const char* second);

/// Raises the exception (the runtime takes ownership) and does not return.
[[noreturn]] void eh_throw(krx_exception* exception);

/// Whether the type chain names the type: the chain is split at single
/// colons ("SysAdminException::ExInvalid" is one type).
bool krx_exception_is_a(const krx_exception* exception, const char* typeName);

/// The caught exception of the running thread: the one held by its
/// innermost frame that holds one; null (or TC_null) when there is none.
_TypeCode* eh_curtype();
_TypeCode* eh_current_type();
void* eh_current_exception();
/// The exception as an any that refers to it (not a copy).
any ex_to_any(_TypeCode* type, void* value);
/// The text of an exception: its default text formatted with its fields,
/// without a final line end.  Freed with mg_free; null for a null value.
char* real_ex_msg_bind(_TypeCode* type, void* value, void* locale, void* context);

/// Thrown by eh_throw; caught only by TryFrame::run.  Owns the record until
/// a frame takes it.
class RaisedException {
public:
    explicit RaisedException(krx_exception* exception) : exception_(exception) {}
    RaisedException(RaisedException&& other) noexcept : exception_(other.release()) {}
    RaisedException(const RaisedException&) = delete;
    RaisedException& operator=(const RaisedException&) = delete;
    RaisedException& operator=(RaisedException&&) = delete;
    ~RaisedException() { krx_exception_free(exception_); }
    krx_exception* release() {
        krx_exception* taken = exception_;
        exception_ = nullptr;
        return taken;
    }

private:
    krx_exception* exception_;
};

/// An exception frame on the running thread.  Open from construction to
/// destruction; catches only while run() executes its body.
class TryFrame {
public:
    TryFrame();
    ~TryFrame();
    TryFrame(const TryFrame&) = delete;
    TryFrame& operator=(const TryFrame&) = delete;

    /// Runs the body.  0 when it returned; 1 when an exception reached this
    /// frame, which then holds it (replacing one it held before).
    template <class Body> int run(Body&& body) { return runBody(&callBody<Body>, &body); }
    /// Whether the frame holds an exception of that type ("Exception"
    /// accepts any runtime exception).
    bool handle(const char* typeName) const;
    /// Passes the held exception to the enclosing frame (or ends the
    /// process when there is none).  Without a held exception it does
    /// nothing and returns.
    void again();
    /// The held exception, or null.
    const krx_exception* exception() const { return caught_; }
    MemoryList* memory() { return &memory_; }

private:
    template <class Body> static void callBody(void* body) { (*static_cast<Body*>(body))(); }
    int runBody(void (*call)(void*), void* body);

    friend struct FrameRegistry;
    TryFrame* outer_;
    const void* thread_;
    MemoryList memory_;
    krx_exception* caught_ = nullptr;
};
