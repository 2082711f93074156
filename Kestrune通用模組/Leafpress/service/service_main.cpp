// leafpress-service: the user's office service. One service per user (per service folder) keeps
// one or two offices warm for every program of that user, so only the first conversion of a
// session pays for starting an office. What it says to its callers is in service_protocol.h;
// where it keeps its socket, lock, pid and log is in service_folder.h.
//
// The Leafpress library starts it ("--serve" with the starting caller's settings) when a
// conversion finds none running, and waits for that process to exit: it takes the folder's lock
// (when another service holds it, it waits for that one to listen and leaves it the field),
// listens on the socket, then forks the service off and exits 0, so the caller connects at once
// and never has the service as its child. The service runs in its own session, with /dev/null
// as input, its log as output and error, no descriptor inherited from the caller, the root folder
// as its working folder: nothing of the caller's (a pipe, a terminal, a mounted folder) is held.
//
// It ends after the idle time without callers, on "--stop" (the STOP request), or on SIGTERM,
// SIGINT or SIGHUP; the requests in hand are answered first. A service killed outright leaves
// its socket and pid file behind; the next one replaces them, and its offices end by themselves
// when they see their parent gone.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/command_line.h"
#include "common/help_version.h"
#include "common/standard_streams.h"
#include "kestrune/version.h"
#include "server.h"
#include "service_client.h"
#include "service_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using leafpress::ServiceFolder;

// How long a starting service waits for one that holds the lock to listen or go.
constexpr auto kLockWait = 5s;
// How long --stop waits for the conversions in hand (their time-out is 120 s).
constexpr auto kStopWait = 150s;

constexpr const char* kUsage =
    "usage: leafpress-service --status   tell whether the user's office service runs, and where\n"
    "                                    (exit status 3 when it does not run)\n"
    "       leafpress-service --stop     stop it (the conversions in hand are finished first)\n"
    "       leafpress-service --serve [--idle-seconds N] [--conversions-per-office N]\n"
    "                         [--office-memory-ceiling BYTES] [--startup-timeout-ms N]\n"
    "                         [--conversion-timeout-ms N]\n"
    "                                    start it in the background (the Leafpress library does\n"
    "                                    this when a conversion finds none running)\n"
    "       leafpress-service --help     show this text\n"
    "       leafpress-service --version  show the version\n";

leafpress::Server* g_server = nullptr;

void on_stop_signal(int signal) {
    if (g_server != nullptr) {
        g_server->request_stop(signal);
    }
}

// The options of --serve, as given.
struct ServeOptions {
    std::optional<std::string> idle_seconds;
    std::optional<std::string> conversions_per_office;
    std::optional<std::string> office_memory_ceiling;
    std::optional<std::string> startup_timeout_ms;
    std::optional<std::string> conversion_timeout_ms;
};

// The settings of --serve, or a message saying what is wrong with them.
bool read_settings(const ServeOptions& options, leafpress::ServerSettings& settings,
                   std::string& wrong) {
    // Each option with its text, whether 0 is allowed, and where its value goes.
    const auto read = [&wrong](std::string_view name, const std::optional<std::string>& text,
                               bool zero_allowed, auto&& store) {
        if (!text) {
            return true;
        }
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size() ||
            (value == 0 && !zero_allowed)) {
            wrong = "\"" + std::string(name) + "\" needs a whole number" +
                    (zero_allowed ? "" : " above 0") + ", not \"" + *text + "\"";
            return false;
        }
        store(value);
        return true;
    };
    return read("--idle-seconds", options.idle_seconds, true,
                [&](std::uint64_t v) { settings.idle_time = std::chrono::seconds(v); }) &&
           read("--conversions-per-office", options.conversions_per_office, false,
                [&](std::uint64_t v) { settings.pool.conversions_per_office = v; }) &&
           read("--office-memory-ceiling", options.office_memory_ceiling, true,
                [&](std::uint64_t v) { settings.pool.office_memory_ceiling = v; }) &&
           read("--startup-timeout-ms", options.startup_timeout_ms, false,
                [&](std::uint64_t v) {
                    settings.pool.startup_timeout = std::chrono::milliseconds(v);
                }) &&
           read("--conversion-timeout-ms", options.conversion_timeout_ms, false,
                [&](std::uint64_t v) {
                    settings.pool.conversion_timeout = std::chrono::milliseconds(v);
                });
}

// Takes the folder's lock for this process: the descriptor holding it, or -1 when another
// service runs (it listens) or would not make way in time.
int take_lock(const ServiceFolder& folder) {
    const int lock = ::open(folder.lock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        return -1;
    }
    const auto give_up = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            return lock;
        }
        // Held: by a service that runs (then it serves our caller too), or by one that is
        // starting or ending (then wait).
        if (leafpress::running_service(folder) || std::chrono::steady_clock::now() >= give_up) {
            ::close(lock);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// Empties the work folder (a killed service's copies) and makes it private.
void fresh_work_folder(const ServiceFolder& folder) {
    std::error_code error;
    fs::remove_all(folder.work(), error);
    fs::create_directory(folder.work(), error);
    fs::permissions(folder.work(), fs::perms::owner_all, error);
}

int serve(const leafpress::ServerSettings& given) {
    std::signal(SIGPIPE, SIG_IGN);
    ::umask(077);
    if (::chdir("/") != 0) {
        return 1;
    }
    leafpress::ServerSettings settings = given;
    const fs::path programs = fs::read_symlink("/proc/self/exe").parent_path();
    settings.pool.helper = programs / "leafpress-office";
    settings.package_check = programs / "leafpress-package-check.so";
    settings.pool.offices = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 2);

    const ServiceFolder folder = ServiceFolder::open();
    const int lock = take_lock(folder);
    if (lock < 0) {
        // Another service listens: the caller is served by it. Or none would make way: fail.
        return leafpress::running_service(folder) ? 0 : 1;
    }
    leafpress::ServiceLog log(folder.log());
    fresh_work_folder(folder);
    std::error_code ignored;
    fs::remove(folder.socket(), ignored);  // a killed service's
    leafpress::MessageSocket listening = leafpress::MessageSocket::listen_at(folder.socket());

    // The caller waits for this process; the service goes on in a child that nobody waits for.
    const pid_t child = ::fork();
    if (child < 0) {
        log.write(std::string("cannot fork the service off: ") + std::strerror(errno));
        return 1;
    }
    if (child > 0) {
        std::_Exit(0);
    }

    std::ofstream(folder.pid_file()) << ::getpid() << '\n';
    log.write("started (process " + std::to_string(::getpid()) + "): up to " +
              std::to_string(settings.pool.offices) + " offices, idle time " +
              std::to_string(settings.idle_time.count()) + " s, version " +
              std::string(kestrune::project_version));
    {
        leafpress::Server server(std::move(listening), folder, settings, log);
        g_server = &server;
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            ::sigaction(signal, &action, nullptr);
        }
        server.run();
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(signal, SIG_IGN);  // ending anyway; the server is about to go
        }
        g_server = nullptr;
    }
    fs::remove(folder.pid_file(), ignored);
    fs::remove_all(folder.work(), ignored);
    log.write("stopped");
    return 0;  // the lock goes with the process
}

// What the command line asks, checked before anything runs.
int run(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const std::string_view verb = arguments.empty() ? std::string_view() : arguments[0];
    kestrune::CommandLine command_line("leafpress-service", kUsage);
    if (verb == "--help" || verb == "-h" || verb == "--version" || verb == "--status" ||
        verb == "--stop") {
        if (arguments.size() != 1) {
            return command_line.refuse("\"" + std::string(verb) + "\" takes no further argument");
        }
    }
    if (const auto answered = kestrune::answer_help_or_version(verb, "leafpress-service", kUsage)) {
        return *answered;
    }
    bool status = false, stop = false, serve_asked = false;
    ServeOptions serve_options;
    command_line.flag("--status", status);
    command_line.flag("--stop", stop);
    command_line.flag("--serve", serve_asked);
    command_line.value("--idle-seconds", "number", serve_options.idle_seconds);
    command_line.value("--conversions-per-office", "number", serve_options.conversions_per_office);
    command_line.value("--office-memory-ceiling", "number", serve_options.office_memory_ceiling);
    command_line.value("--startup-timeout-ms", "number", serve_options.startup_timeout_ms);
    command_line.value("--conversion-timeout-ms", "number", serve_options.conversion_timeout_ms);
    if (const auto refused = command_line.parse(argc, argv)) {
        return *refused;
    }
    if (!status && !stop && !serve_asked) {
        return command_line.refuse(arguments.empty() ? "no option given"
                                                     : "--status, --stop or --serve is needed");
    }
    if ((status || stop) && arguments.size() != 1) {
        return command_line.refuse("\"" + std::string(status ? "--status" : "--stop") +
                                   "\" takes no further argument");
    }
    try {
        if (status) {
            const ServiceFolder folder = ServiceFolder::open();
            if (const auto pid = leafpress::running_service(folder)) {
                std::cout << "leafpress-service: running (process " << *pid << ")\n"
                          << "  socket " << folder.socket().string() << "\n"
                          << "  log    " << folder.log().string() << '\n';
                return 0;
            }
            std::cout << "leafpress-service: not running (log " << folder.log().string() << ")\n";
            return 3;
        }
        if (stop) {
            const ServiceFolder folder = ServiceFolder::open();
            const auto pid = leafpress::running_service(folder);
            if (!leafpress::stop_service(folder, kStopWait)) {
                std::cerr << "leafpress-service: the service in " << folder.path().string()
                          << " did not stop in time\n";
                return 1;
            }
            if (pid) {
                std::cout << "leafpress-service: stopped (process " << *pid << ")\n";
            } else {
                std::cout << "leafpress-service: not running\n";
            }
            return 0;
        }
        leafpress::ServerSettings settings;
        std::string wrong;
        if (!read_settings(serve_options, settings, wrong)) {
            return command_line.refuse(wrong);
        }
        return serve(settings);
    } catch (const std::exception& error) {
        std::cerr << "leafpress-service: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return kestrune::finish_standard_output("leafpress-service", run(argc, argv));
}
