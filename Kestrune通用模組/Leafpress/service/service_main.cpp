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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/help_version.h"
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

int usage_error(const std::string& message) {
    std::cerr << "leafpress-service: " << message << "\n" << kUsage;
    return 2;
}

// The settings of --serve, or a message saying what is wrong with them.
bool read_settings(const std::vector<std::string_view>& arguments,
                   leafpress::ServerSettings& settings, std::string& wrong) {
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        const std::string_view name = arguments[i];
        if (i + 1 >= arguments.size()) {
            wrong = "\"" + std::string(name) + "\" needs a number";
            return false;
        }
        const std::string_view text = arguments[i + 1];
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            wrong = "\"" + std::string(name) + "\" needs a whole number, not \"" +
                    std::string(text) + "\"";
            return false;
        }
        if (name == "--idle-seconds") {
            settings.idle_time = std::chrono::seconds(value);
        } else if (name == "--conversions-per-office" && value > 0) {
            settings.pool.conversions_per_office = value;
        } else if (name == "--office-memory-ceiling") {
            settings.pool.office_memory_ceiling = value;
        } else if (name == "--startup-timeout-ms" && value > 0) {
            settings.pool.startup_timeout = std::chrono::milliseconds(value);
        } else if (name == "--conversion-timeout-ms" && value > 0) {
            settings.pool.conversion_timeout = std::chrono::milliseconds(value);
        } else {
            wrong = "unexpected argument \"" + std::string(name) + "\"";
            return false;
        }
    }
    return true;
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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const std::string_view verb = arguments.empty() ? std::string_view() : arguments[0];
    if (verb == "--help" || verb == "-h" || verb == "--version" || verb == "--status" ||
        verb == "--stop") {
        if (arguments.size() != 1) {
            return usage_error("\"" + std::string(verb) + "\" takes no further argument");
        }
    }
    if (const auto answered = kestrune::answer_help_or_version(verb, "leafpress-service", kUsage)) {
        return *answered;
    }
    try {
        if (verb == "--status") {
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
        if (verb == "--stop") {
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
        if (verb == "--serve") {
            leafpress::ServerSettings settings;
            std::string wrong;
            if (!read_settings(arguments, settings, wrong)) {
                return usage_error(wrong);
            }
            return serve(settings);
        }
    } catch (const std::exception& error) {
        std::cerr << "leafpress-service: " << error.what() << '\n';
        return 1;
    }
    return usage_error(verb.empty() ? "no option given"
                                    : "unexpected argument \"" + std::string(verb) + "\"");
}
