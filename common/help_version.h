// The --help and --version answers, given the same way by every program of the house.
//
//   program --help, program -h   the usage text on standard output, exit status 0
//   program --version            "<program> <version>" on standard output, exit status 0
//
// Exit status 1 instead, with the reason on standard error, when standard output does not take
// the answer (a full disk, /dev/full: standard_streams.h).
//
// Each program decides when an argument is asked (most only when it stands alone) and what its
// usage text says; this helper gives the answer. Header-only, so every program that already
// reads kestrune/version.h can use it without linking anything more.
#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string_view>

#include "common/standard_streams.h"
#include "kestrune/version.h"

namespace kestrune {

// True for "--help" and "-h".
inline bool is_help_argument(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// When `argument` asks for help (is_help_argument) or for the version ("--version"), writes
// the usage text (`usage` writes it) or `program` + " " + the project version + "\n" to
// standard output and returns the exit status (0, or 1 when standard output failed); otherwise
// returns nullopt and writes nothing.
inline std::optional<int> answer_help_or_version(std::string_view argument,
                                                 std::string_view program,
                                                 const std::function<void(std::ostream&)>& usage) {
    if (is_help_argument(argument)) {
        usage(std::cout);
        return finish_standard_output(program, 0);
    }
    if (argument == "--version") {
        std::cout << program << ' ' << project_version << '\n';
        return finish_standard_output(program, 0);
    }
    return std::nullopt;
}

// The same with a fixed usage text.
inline std::optional<int> answer_help_or_version(std::string_view argument,
                                                 std::string_view program, std::string_view usage) {
    return answer_help_or_version(argument, program, [usage](std::ostream& out) { out << usage; });
}

}  // namespace kestrune
