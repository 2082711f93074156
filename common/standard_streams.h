// Standard input and output as every program of the house uses them: "-" where a file is asked
// for names them, and the last step of every program checks that what it wrote on standard
// output arrived (a full disk, /dev/full or a closed file otherwise loses the output while the
// program says it succeeded).
//
// Header-only, so every program (and help_version.h) can use it without linking anything more.
// Not thread-safe: call it once, from main, after every other thread has stopped writing.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

namespace kestrune {

// True for "-": the path that stands for standard input (or output) where a file is expected.
inline bool names_standard_stream(std::string_view path) {
    return path == "-";
}

// Flushes standard output (the C++ stream and C's) and returns `status` when everything written
// to it arrived. When a write failed, now or earlier, prints "<program>: cannot write standard
// output: <reason>" on standard error (the reason of a write that fails now; "an earlier write
// failed" when the failure came before this call) and returns 1 in place of 0 (a non-zero `status`
// stays: it already tells the caller what went wrong first). A failure is told once: a later call
// reports only new ones.
inline int finish_standard_output(std::string_view program, int status) {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    if (std::cout && flushed && std::ferror(stdout) == 0) {
        return status;
    }
    const int cause = errno;
    std::cout.clear();
    std::clearerr(stdout);
    std::cerr << program << ": cannot write standard output: "
              << (cause != 0 ? std::strerror(cause) : "an earlier write failed") << std::endl;
    return status == 0 ? 1 : status;
}

}  // namespace kestrune
