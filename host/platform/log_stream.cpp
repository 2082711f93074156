/*
 * Gathers written characters in pending_ and hands them to the callback at each newline; xsputn
 * feeds overflow, so both ways in split lines alike.
 */
#include "host/platform/log_stream.h"

#include <utility>

namespace kestrune::receipt {

LogStream::LogStream(Line line) : std::ostream(nullptr), buffer_(std::move(line)) {
    // The base is constructed before buffer_, so the buffer can be attached only here.
    rdbuf(&buffer_);
}

LogStream::~LogStream() {
    buffer_.finish();
}

void LogStream::Buffer::finish() {
    if (!pending_.empty()) {
        // pending_ is emptied before the callback runs.
        line_(std::exchange(pending_, {}));
    }
}

LogStream::Buffer::int_type LogStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        // Eof carries no character; not_eof reports success.
        return traits_type::not_eof(c);
    }
    const char character = traits_type::to_char_type(c);
    if (character == '\n') {
        line_(std::exchange(pending_, {}));
    } else {
        pending_.push_back(character);
    }
    return c;
}

std::streamsize LogStream::Buffer::xsputn(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
        overflow(traits_type::to_int_type(text[i]));
    }
    return count;
}

}  // namespace kestrune::receipt
