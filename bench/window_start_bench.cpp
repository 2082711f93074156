// How long the receipt program takes from its start to the receipt window on screen, against a
// bare Qt 6 window with one label (bench_bare_label_window), both under a private Xvfb:
//
//   bench_window_start [PROGRAM [BARE]]   (defaults: kestrune-receipt and
//                                          bench_bare_label_window beside this program)
//
// Each program is started kRounds times, the two taking turns (and turns at going first), after
// one start each that is not counted (the files' first read from disk). A start is timed from just
// before fork to the line "painted" the program writes after its window's first paint
// (KESTRUNE_REPORT_FIRST_PAINT, host/desktop/first_paint.h); the program is then ended with
// SIGTERM and waited for. kestrune-receipt runs with a fresh home, configuration and runtime
// folder holding a saved seller, so the receipt window itself opens (not 賣方設定), and without a
// session bus. Prints the two medians, their ratio and whether it meets the target (at most
// kTarget). Measure in a Release build without sanitizers on a quiet machine (`uptime`).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 9;
constexpr double kTarget = 1.3;
constexpr int kPaintTimeoutMs = 30'000;

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Starts `argv` with `environment` added, the write end of a pipe open in the child as
// KESTRUNE_REPORT_FIRST_PAINT, and returns the seconds until it reports its first paint. Ends
// the program after.
double seconds_to_first_paint(const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        fail("cannot fork");
    }
    if (child == 0) {
        const int fd = ::fcntl(report[1], F_DUPFD, 10);  // without O_CLOEXEC: inherited
        ::setenv("KESTRUNE_REPORT_FIRST_PAINT", std::to_string(fd).c_str(), 1);
        for (const std::string& setting : environment) {
            ::putenv(const_cast<char*>(setting.c_str()));
        }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(report[1]);
    std::string heard;
    pollfd watch{report[0], POLLIN, 0};
    while (heard.find('\n') == std::string::npos && ::poll(&watch, 1, kPaintTimeoutMs) > 0) {
        char buffer[64];
        const ssize_t got = ::read(report[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        heard.append(buffer, static_cast<std::size_t>(got));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(report[0]);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (heard != "painted\n") {
        fail(argv[0] + " ended or hung without reporting its first paint (heard \"" + heard +
             "\")");
    }
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A private X server on a free display; ended by the destructor.
class PrivateXServer {
  public:
    PrivateXServer() {
        int display_fd[2];
        if (::pipe2(display_fd, O_CLOEXEC) != 0) {
            fail("cannot make a pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::fcntl(display_fd[1], F_DUPFD, 10);
            const std::string fd_text = std::to_string(fd);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1920x1080x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(display_fd[1]);
        std::string number;
        char c;
        while (::read(display_fd[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(display_fd[0]);
        if (number.empty()) {
            fail("Xvfb did not start (is the package xvfb installed?)");
        }
        display_ = ":" + number;
    }
    ~PrivateXServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A fresh home for kestrune-receipt with a saved seller; removed by the destructor.
class ScratchHome {
  public:
    ScratchHome() {
        std::string pattern = (fs::temp_directory_path() / "window-start-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("cannot make a scratch folder");
        }
        root_ = pattern;
        for (const char* folder : {"home", "config/kestrune", "runtime", "cache", "data", "c"}) {
            fs::create_directories(root_ / folder);
        }
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        std::ofstream(root_ / "config/kestrune/receipt-window.ini")
            << "[seller]\nname=範例商行\nuniform_number=12345675\n"
               "address=臺北市中正區範例路1號\nphone=(02)2345-6789\n";
    }
    ~ScratchHome() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::vector<std::string> environment(const std::string& display) const {
        return {"HOME=" + (root_ / "home").string(),
                "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
                "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                "XDG_DATA_HOME=" + (root_ / "data").string(),
                "KESTRUNE_DRIVE_C=" + (root_ / "c").string(),
                "KESTRUNE_LOG_DIR=" + (root_ / "cache").string(),
                "DISPLAY=" + display,
                "QT_QPA_PLATFORM=xcb"};
    }

  private:
    fs::path root_;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path here = fs::canonical("/proc/self/exe").parent_path();
        const std::string program = argc > 1 ? argv[1] : (here / "kestrune-receipt").string();
        const std::string bare = argc > 2 ? argv[2] : (here / "bench_bare_label_window").string();
        const PrivateXServer x_server;
        const ScratchHome home;
        const std::vector<std::string> environment = home.environment(x_server.display());

        seconds_to_first_paint({bare}, environment);  // not counted: files read from disk
        seconds_to_first_paint({program}, environment);
        std::vector<double> bare_times;
        std::vector<double> program_times;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                bare_times.push_back(seconds_to_first_paint({bare}, environment));
                program_times.push_back(seconds_to_first_paint({program}, environment));
            } else {
                program_times.push_back(seconds_to_first_paint({program}, environment));
                bare_times.push_back(seconds_to_first_paint({bare}, environment));
            }
        }
        const double ratio = median(program_times) / median(bare_times);
        std::printf(
            "window start, %d interleaved starts under Xvfb %s, to the first paint: bare Qt "
            "label median %.3f s, kestrune-receipt median %.3f s: %.2fx (target <= "
            "%.1fx): %s\n",
            kRounds, x_server.display().c_str(), median(bare_times), median(program_times), ratio,
            kTarget, ratio <= kTarget ? "met" : "NOT met");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_window_start: %s\n", failure.what());
        return 1;
    }
    return 0;
}
