// bench_leafpress: how much a warm office saves on one-page receipts.
//
// Times whole conversions of the receipt fixture:
//   service  ten conversions through a running office service (one started beforehand in a
//            runtime folder of the benchmark's own, and warmed with one conversion), each by a
//            fresh Leafpress, as a new program would make it (connect, greet, convert);
//   warm     one Leafpress with an office of its own and keep_active: ten conversions, the first
//            of which starts the office; plus five fresh converters to time the first call
//            (start-up + one conversion);
//   cold     ten `soffice --headless --convert-to pdf` runs, each a new office on a profile that
//            was created and seeded beforehand (so only the office's own start-up is counted),
//            with the same font configuration as the converter's;
//   cold     ten Leafpress conversions with keep_active = false (helper started and ended per
//            call);
//   files    what the Landlock file rules cost: two warm offices of their own, one started with
//            LEAFPRESS_OFFICE_WITHOUT=landlock, converting in turns (so a busy machine slows both
//            alike), and the same through two services, one started with the rules off.
// Prints medians and their ratios; the targets: a warm conversion at least 4x faster than a cold
// soffice run, a conversion through the service at most 0.3x a cold soffice run, the file rules
// at most 5% slower.
//
// Usage: bench_leafpress [RECEIPT.docx]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "leafpress/leafpress.h"
#include "office_setup.h"
#include "service_client.h"
#include "service_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 10;
constexpr int kStarts = 5;
constexpr int kTurns = 30;

double seconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Sets the environment variable `name` to `value` (unsets it for an empty value).
void set_variable(const char* name, const std::string& value) {
    if (value.empty()) {
        ::unsetenv(name);
    } else {
        ::setenv(name, value.c_str(), 1);
    }
}

// CPU seconds used so far by process `pid` and the processes below it (their ended threads
// included): what an office spends, however busy the machine is with other work.
double cpu_seconds(pid_t pid) {
    double seconds = 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold spaces) up to stime, the 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            seconds += std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            seconds += cpu_seconds(child);
        }
    }
    return seconds;
}

// What the Landlock file rules cost: `convert(ruled)` converts one document with the rules on or
// off, and `office(ruled)` names the process whose CPU time counts (with what runs below it); the
// two ways alternate kTurns times. Returns the line to print: the median wall times, the CPU
// times summed over the turns (a tick is 10 ms, too coarse for one conversion), and their ratios.
std::string file_rules_cost(const char* way, const std::function<void(bool ruled)>& convert,
                            const std::function<pid_t(bool ruled)>& office) {
    std::vector<double> wall[2];
    double cpu[2] = {0, 0};
    for (int turn = 0; turn < kTurns; ++turn) {
        for (const bool ruled : {true, false}) {
            const double cpu_before = cpu_seconds(office(ruled));
            wall[ruled].push_back(seconds_of([&] { convert(ruled); }));
            cpu[ruled] += cpu_seconds(office(ruled)) - cpu_before;
        }
    }
    const double wall_ratio = median(wall[1]) / median(wall[0]);
    const double cpu_ratio = cpu[1] / cpu[0];
    char line[400];
    std::snprintf(line, sizeof line,
                  "file rules, %s, %d turns: wall median %.4f s with, %.4f s without: %.3fx; "
                  "office CPU %.2f s with, %.2f s without: %.3fx (target <= 1.05x): %s\n",
                  way, kTurns, median(wall[1]), median(wall[0]), wall_ratio, cpu[1], cpu[0],
                  cpu_ratio, cpu_ratio <= 1.05 ? "met" : "NOT met");
    return line;
}

// Runs soffice with `arguments` and FONTCONFIG_FILE=`fonts`; throws when it fails.
void run_soffice(const std::vector<std::string>& arguments, const fs::path& fonts) {
    std::vector<std::string> environment = {"FONTCONFIG_FILE=" + fonts.string()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string(*variable).starts_with("FONTCONFIG_FILE=")) {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string program = "soffice";
    argv.push_back(program.data());
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, "soffice", &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    if (error != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("soffice failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path receipt = argc > 1 ? fs::path(argv[1]) : fs::path(LEAFPRESS_BENCH_RECEIPT);
        const fs::path scratch =
            fs::temp_directory_path() / ("bench-leafpress-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const fs::path input = scratch / "收據.docx";
        fs::copy_file(receipt, input);

        // Through a running service of our own (its runtime folder in the scratch folder).
        std::vector<double> service;
        {
            ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
            leafpress::Leafpress(leafpress::Options{}).convert(input, scratch / "start.pdf");
            const leafpress::ServiceFolder folder = leafpress::ServiceFolder::open();
            if (!leafpress::running_service(folder)) {
                throw std::runtime_error("the office service did not start; see " +
                                         folder.log().string());
            }
            for (int run = 0; run < kRuns; ++run) {
                service.push_back(seconds_of([&] {
                    leafpress::Leafpress converter;
                    converter.convert(input, scratch / ("service" + std::to_string(run) + ".pdf"));
                    if (converter.office_pid() > 0) {
                        throw std::runtime_error("the service did not convert");
                    }
                }));
            }
            leafpress::stop_service(folder, std::chrono::seconds(60));
        }

        leafpress::Options own_office;
        own_office.shared_service = false;

        // Warm: one converter, ten conversions.
        std::vector<double> warm;
        {
            leafpress::Leafpress converter(own_office);
            for (int run = 0; run < kRuns; ++run) {
                warm.push_back(seconds_of([&] {
                    converter.convert(input, scratch / ("warm" + std::to_string(run) + ".pdf"));
                }));
            }
        }
        const std::vector<double> warm_after_first(warm.begin() + 1, warm.end());

        // First calls of fresh converters: start-up plus one conversion.
        std::vector<double> first_calls;
        for (int start = 0; start < kStarts; ++start) {
            leafpress::Leafpress converter(own_office);
            first_calls.push_back(
                seconds_of([&] { converter.convert(input, scratch / "first.pdf"); }));
        }

        // Cold soffice on a profile of its own, created and seeded by one untimed run.
        std::vector<double> cold;
        {
            const leafpress::ProfileSlot slot =
                leafpress::ProfileSlot::acquire(leafpress::profile_root());
            leafpress::seed_profile(
                slot.folder(), leafpress::office_product_version("/usr/lib/libreoffice/program"));
            const fs::path fonts = leafpress::write_font_config(slot.folder() / "fonts");
            const std::vector<std::string> arguments = {
                "-env:UserInstallation=" + leafpress::file_url(slot.folder()),
                "--headless",
                "--convert-to",
                "pdf",
                "--outdir",
                (scratch / "cold").string(),
                input.string()};
            run_soffice(arguments, fonts);
            for (int run = 0; run < kRuns; ++run) {
                cold.push_back(seconds_of([&] { run_soffice(arguments, fonts); }));
            }
        }

        // Cold through the converter: keep_active = false.
        std::vector<double> cold_helper;
        {
            leafpress::Leafpress converter(own_office);
            for (int run = 0; run < kRuns; ++run) {
                cold_helper.push_back(seconds_of(
                    [&] { converter.convert(input, scratch / "cold-helper.pdf", false); }));
            }
        }
        // The file rules: warm offices of their own, then services, with the rules on and off.
        constexpr const char* kWithout = "LEAFPRESS_OFFICE_WITHOUT";
        std::string file_rules;
        {
            leafpress::Leafpress ruled(own_office);
            ruled.convert(input, scratch / "ruled.pdf");
            set_variable(kWithout, "landlock");
            leafpress::Leafpress unruled(own_office);
            unruled.convert(input, scratch / "unruled.pdf");
            set_variable(kWithout, "");
            file_rules += file_rules_cost(
                "own office",
                [&](bool with_rules) {
                    (with_rules ? ruled : unruled).convert(input, scratch / "turn.pdf");
                },
                [&](bool with_rules) { return (with_rules ? ruled : unruled).office_pid(); });
        }
        {
            const fs::path ruled_run = scratch / "ruled-run";
            const fs::path unruled_run = scratch / "unruled-run";
            const auto through = [&](const fs::path& runtime) {
                set_variable("XDG_RUNTIME_DIR", runtime.string());
                leafpress::Leafpress(leafpress::Options{}).convert(input, scratch / "turn.pdf");
            };
            through(ruled_run);
            set_variable(kWithout, "landlock");
            through(unruled_run);
            set_variable(kWithout, "");
            // The service and the offices below it.
            const auto service_pid = [&](const fs::path& runtime) {
                set_variable("XDG_RUNTIME_DIR", runtime.string());
                std::ifstream pid_file(leafpress::ServiceFolder::open().path() / "pid");
                pid_t pid = 0;
                pid_file >> pid;
                return pid;
            };
            const pid_t services[2] = {service_pid(unruled_run), service_pid(ruled_run)};
            file_rules += file_rules_cost(
                "service", [&](bool with_rules) { through(with_rules ? ruled_run : unruled_run); },
                [&](bool with_rules) { return services[with_rules]; });
            for (const fs::path& runtime : {ruled_run, unruled_run}) {
                set_variable("XDG_RUNTIME_DIR", runtime.string());
                leafpress::stop_service(leafpress::ServiceFolder::open(), std::chrono::seconds(60));
            }
        }
        fs::remove_all(scratch);

        const double warm_median = median(warm_after_first);
        const double cold_median = median(cold);
        const double service_median = median(service);
        std::printf("bench_leafpress: %s, %d conversions per way\n", receipt.filename().c_str(),
                    kRuns);
        std::printf(
            "warm Leafpress (keep_active): first call %.3f s, then per-document median %.3f s "
            "(min %.3f, max %.3f)\n",
            warm.front(), warm_median,
            *std::min_element(warm_after_first.begin(), warm_after_first.end()),
            *std::max_element(warm_after_first.begin(), warm_after_first.end()));
        std::printf(
            "warm start-up: first call of a fresh converter median %.3f s over %d, "
            "start-up alone ~%.3f s\n",
            median(first_calls), kStarts, median(first_calls) - warm_median);
        std::printf(
            "cold soffice --headless --convert-to pdf (seeded profile): per-document median "
            "%.3f s (min %.3f, max %.3f)\n",
            cold_median, *std::min_element(cold.begin(), cold.end()),
            *std::max_element(cold.begin(), cold.end()));
        std::printf("cold Leafpress (keep_active false): per-document median %.3f s\n",
                    median(cold_helper));
        std::printf(
            "through the running service (fresh converter each): per-document median %.3f s "
            "(min %.3f, max %.3f)\n",
            service_median, *std::min_element(service.begin(), service.end()),
            *std::max_element(service.begin(), service.end()));
        std::printf("warm vs cold soffice: %.1fx faster per document (target >= 4x): %s\n",
                    cold_median / warm_median, cold_median / warm_median >= 4 ? "met" : "NOT met");
        std::printf("service / cold soffice: %.2fx (target <= 0.3x): %s\n",
                    service_median / cold_median,
                    service_median <= 0.3 * cold_median ? "met" : "NOT met");
        std::printf("service / warm in-process: %.2fx\n", service_median / warm_median);
        std::printf("%s", file_rules.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench_leafpress: " << error.what() << "\n";
        return 1;
    }
}
