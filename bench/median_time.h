// What the Docweave benchmarks that time one step in rounds share.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace kestrune::bench {

// Runs `step` `rounds` times (at least once) and returns the median wall time in milliseconds.
inline double median_ms(int rounds, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < std::max(rounds, 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace kestrune::bench
