// LibError.h: the one error hook through which the string and expression classes report.
//
// The hook is a plain function pointer shared by the whole process. A report is fatal: the
// default handler prints it and aborts, and a handler installed in its place must not return
// to the failing operation (if it does, the reporter aborts the process itself).
#pragma once

typedef void (*two_arg_error_handler_t)(const char* kind, const char* message);
typedef void (*one_arg_error_handler_t)(const char* message);

/// The current hook; starts out as default_two_arg_error_handler.
extern two_arg_error_handler_t lib_error_handler;

/// Makes handler the hook and returns the previous one.
two_arg_error_handler_t set_lib_error_handler(two_arg_error_handler_t handler);

/// Writes kind, " Error: ", message and a newline to stderr (unbuffered), then aborts.
[[noreturn]] void default_two_arg_error_handler(const char* kind, const char* message);

/// Writes "Error: ", message and a newline to stderr, then aborts.
[[noreturn]] void default_one_arg_error_handler(const char* message);

/// Reports through the hook (the default handler when none is set); returns only if the
/// hook does. For invariant checks, whose callers go on.
void lib_report_error(const char* kind, const char* message);

/// Reports through the hook and aborts should the hook return: for errors after which the
/// failing operation cannot go on safely.
[[noreturn]] void lib_fatal_error(const char* kind, const char* message);
