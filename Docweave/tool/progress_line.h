// The progress of a long run on a terminal, as one line redrawn in place:
//   [##########..........]  512/1000  41.3/s  0:11 left
// done/total (records skipped because their outputs were complete count as done from the start),
// the rate of this run since it began, and the time left at that rate ("--:--" until the first
// record is done). Meant for standard error when it is a terminal, never for a file or a pipe:
// the caller decides (isatty), this class only draws.
//
// Thread rule: one caller at a time (the caller serialises advance and finish).
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace docweave::tool {

class ProgressLine {
  public:
    using Clock = std::chrono::steady_clock;

    // Draws the first state. `done` of `total` are done already.
    ProgressLine(std::ostream& out, std::size_t total, std::size_t done);

    // One more record done by this run; redraws when kRedrawEvery has passed since the last
    // drawing, or at the last record.
    void advance();
    // Draws the last state and ends the line. Nothing is drawn after it.
    void finish();

    // The line for `done` of `total`, `done_here` of them in `elapsed`, without the leading "\r":
    // what the tests read.
    static std::string line(std::size_t total, std::size_t done, std::size_t done_here,
                            Clock::duration elapsed);

  private:
    static constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

    void draw();

    std::ostream& out_;
    const std::size_t total_;
    std::size_t done_;
    std::size_t done_here_ = 0;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_ = start_;
    bool finished_ = false;
};

}  // namespace docweave::tool
