// bench_receipt_batch: twenty receipts from a script, one program per receipt against one
// program for all of them.
//
// Whole programs (the build's kestrune-receipt beside this benchmark), the user's office service
// running (started in a runtime folder of the benchmark's own and warmed by one receipt), a
// seller saved in a configuration of its own (common/testing/saved_seller.h):
//   each  `kestrune-receipt --request FILE` twenty times, one after the other;
//   one   `kestrune-receipt --requests -` with the twenty requests as JSON lines;
//   own   the same one program with LEAFPRESS_SERVICE=off: its own office, started by its first
//         receipt (what one program cost before there was a service).
// Three rounds, the ways interleaved, each into a fresh receipt folder; prints medians and the
// ratio each / one (target <= 1.5).
//
// Usage: bench_receipt_batch
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/receipt_bench_support.h"
#include "common/testing/saved_seller.h"
#include "host/receipt/request_json.h"
#include "service_client.h"
#include "service_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kestrune::bench::median;
using kestrune::bench::request_number;

constexpr int kReceipts = 20;
constexpr int kRounds = 3;

// Runs `argv` with standard input from `input` (empty: /dev/null) and standard output and
// error thrown away; throws unless it exits 0. Returns the seconds it took.
double run_timed(const std::vector<std::string>& argv, const fs::path& input = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> words;
    for (const std::string& word : argv) {
        words.push_back(const_cast<char*>(word.c_str()));
    }
    words.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("this failed: " + argv[0] + " " + argv[1]);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    try {
        const fs::path program =
            fs::read_symlink("/proc/self/exe").parent_path() / "kestrune-receipt";
        const fs::path scratch =
            fs::temp_directory_path() / ("bench-receipt-batch-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        kestrune::testing::write_saved_seller(scratch / "config");

        // The requests, as files and as lines.
        std::vector<fs::path> files;
        const fs::path lines = scratch / "requests.jsonl";
        {
            std::ofstream all(lines);
            for (int n = 1; n <= kReceipts; ++n) {
                const std::string json =
                    kestrune::receipt::request_to_json(request_number(n)).dump();
                files.push_back(scratch / ("request" + std::to_string(n) + ".json"));
                std::ofstream(files.back()) << json;
                all << json << '\n';
            }
        }
        const auto drive = [&scratch](const std::string& name) {
            ::setenv("KESTRUNE_DRIVE_C", (scratch / name).c_str(), 1);
        };

        drive("warm-up");
        run_timed({program.string(), "--request", files.front().string()});

        std::vector<double> each;
        std::vector<double> one;
        std::vector<double> own;
        for (int round = 0; round < kRounds; ++round) {
            drive("each" + std::to_string(round));
            double total = 0;
            for (const fs::path& file : files) {
                total += run_timed({program.string(), "--request", file.string()});
            }
            each.push_back(total);
            drive("one" + std::to_string(round));
            one.push_back(run_timed({program.string(), "--requests", "-"}, lines));
            drive("own" + std::to_string(round));
            ::setenv("LEAFPRESS_SERVICE", "off", 1);
            own.push_back(run_timed({program.string(), "--requests", "-"}, lines));
            ::unsetenv("LEAFPRESS_SERVICE");
        }
        leafpress::stop_service(leafpress::ServiceFolder::open(), std::chrono::seconds(60));
        fs::remove_all(scratch);

        const double each_median = median(each);
        const double one_median = median(one);
        std::printf("bench_receipt_batch: %d receipts, medians of %d rounds, service running\n",
                    kReceipts, kRounds);
        std::printf("  --request x%d (a program each)    %6.2f s\n", kReceipts, each_median);
        std::printf("  --requests - (one program)        %6.2f s\n", one_median);
        std::printf("  --requests -, its own office      %6.2f s\n", median(own));
        std::printf("  each / one                        %6.2fx (target <= 1.5x): %s\n",
                    each_median / one_median, each_median <= 1.5 * one_median ? "met" : "NOT met");
        std::printf("  one through the service / own office %5.2fx\n", one_median / median(own));
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "bench_receipt_batch: " << failure.what() << std::endl;
        return 1;
    }
}
