/*
 * Keeps the counts of a run and redraws them over the same terminal line. The constructor draws at
 * once, advance counts every record but draws at most once per interval until the last one, and
 * finish draws regardless of the interval before ending the line.
 */
#include "Docweave/tool/progress_line.h"

#include <cmath>
#include <cstdio>

namespace docweave::tool {

namespace {

constexpr std::size_t kBarWidth = 20;

// Rounds to whole seconds: 75 gives "1:15" and 3661 gives "1:01:01".
std::string clock_text(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, std::size_t total, std::size_t done)
    : out_(out), total_(total), done_(done) {
    draw();
}

void ProgressLine::advance() {
    ++done_;
    ++done_here_;
    const auto now = Clock::now();
    if (now - drawn_ >= kRedrawEvery || done_ == total_) {
        drawn_ = now;
        draw();
    }
}

void ProgressLine::finish() {
    if (finished_) {
        return;
    }
    draw();
    out_ << '\n' << std::flush;
    finished_ = true;
}

void ProgressLine::draw() {
    // Blanks after the line wipe what a longer earlier line left.
    out_ << '\r' << line(total_, done_, done_here_, Clock::now() - start_) << "   " << std::flush;
}

std::string ProgressLine::line(std::size_t total, std::size_t done, std::size_t done_here,
                               Clock::duration elapsed) {
    // An empty run shows a full bar instead of dividing by zero. done must not exceed total, or
    // the unsigned subtractions below wrap around.
    const std::size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
    std::string text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                       "] " + std::to_string(done) + "/" + std::to_string(total);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (done_here == 0 || seconds <= 0) {
        return text + "  --/s  --:-- left";
    }
    // Only records done by this run count, as skipped ones took no time: 40 in 10 seconds is
    // 4.0/s, so 60 remaining show "0:15".
    const double rate = static_cast<double>(done_here) / seconds;
    char rate_text[32];
    std::snprintf(rate_text, sizeof rate_text, "  %.1f/s  ", rate);
    return text + rate_text + clock_text(static_cast<double>(total - done) / rate) + " left";
}

}  // namespace docweave::tool
