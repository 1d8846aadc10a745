// LibError.cpp: the error hook and its default handlers.
//
// Reports go to the C library's stderr, which is unbuffered, so that every piece is out
// before abort() ends the process without running static destructors.
#include "foundation/LibError.h"

#include <cstdio>
#include <cstdlib>

two_arg_error_handler_t lib_error_handler = default_two_arg_error_handler;

two_arg_error_handler_t set_lib_error_handler(two_arg_error_handler_t handler) {
    two_arg_error_handler_t previous = lib_error_handler;
    lib_error_handler = handler;
    return previous;
}

void default_two_arg_error_handler(const char* kind, const char* message) {
    std::fputs(kind ? kind : "", stderr);
    std::fputs(" Error: ", stderr);
    std::fputs(message ? message : "", stderr);
    std::fputs("\n", stderr);
    std::abort();
}

void default_one_arg_error_handler(const char* message) {
    std::fputs("Error: ", stderr);
    std::fputs(message ? message : "", stderr);
    std::fputs("\n", stderr);
    std::abort();
}

void lib_report_error(const char* kind, const char* message) {
    if (lib_error_handler)
        lib_error_handler(kind, message);
    else
        default_two_arg_error_handler(kind, message);
}

void lib_fatal_error(const char* kind, const char* message) {
    lib_report_error(kind, message);
    std::abort();
}
