// LogStream: an output stream whose every line becomes one log message.
//
// The receipt program gives one to the Docweave engine as its message sink, so what the engine
// tells (a picture it could not place, ...) reaches the program's log instead of standard
// output. Each complete line (up to, not including, "\n") is handed to the callback once, as it
// ends; flushing (std::endl, std::flush) hands over nothing early. A line left unfinished is
// handed over when the stream is destroyed; an empty line is handed over as "".
//
// Thread rule: one writer at a time, as for any std::ostream; the callback runs on the writer's
// thread.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace kestrune::receipt {

class LogStream : public std::ostream {
  public:
    using Line = std::function<void(const std::string& line)>;

    // REQUIRES: `line` holds a target.
    explicit LogStream(Line line);
    ~LogStream() override;
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(Line line) : line_(std::move(line)) {}
        void finish();

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

      private:
        Line line_;
        std::string pending_;
    };

    Buffer buffer_;
};

}  // namespace kestrune::receipt
