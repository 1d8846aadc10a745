// bench/ShellCommand.h: building shell command lines from std::string words and running them
// with /bin/sh, for the benchmarks' set-up, baselines and clean-up.
//
// Everything returns fresh std::string values; nothing here keeps state.
#pragma once

#include "install/ShellWord.h"

#include <cstdlib>
#include <string>

/// s as a std::string (the nil Str gives the empty string).
inline std::string stdString(const Str& s) {
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

/// word as one shell word, quoted with the project's own quoting.
inline std::string q(const std::string& word) {
    return stdString(shellQuote(Str(word.c_str())));
}

/// Runs command with /bin/sh; true when it exits 0.
inline bool sh(const std::string& command) {
    return system(command.c_str()) == 0;
}
