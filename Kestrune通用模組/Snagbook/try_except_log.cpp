#include "Snagbook/try_except_log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>

namespace snagbook {

namespace {

constexpr std::size_t max_file_size = 1024 * 1024;
constexpr std::size_t max_files = 3;

std::filesystem::path data_folder() {
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
        return data_home;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
}

// Writes one failure to the log file. The logger is made on first use for the file then in
// force, and again when the file changes (tests point the log elsewhere).
void write_to_log(const std::string& text) {
    static std::mutex mutex;
    static std::shared_ptr<spdlog::logger> logger;
    static std::filesystem::path logger_path;
    const std::lock_guard lock(mutex);
    const std::filesystem::path path = log_file_path();
    if (!logger || logger_path != path) {
        std::filesystem::create_directories(path.parent_path());
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            path.string(), max_file_size, max_files);
        logger = std::make_shared<spdlog::logger>("snagbook", std::move(sink));
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        logger_path = path;
    }
    logger->error("{}", text);
    logger->flush();
}

void report(const std::string& text) noexcept {
    std::cerr << "try_except_log: " << text << std::endl;
    try {
        write_to_log(text);
    } catch (const std::exception& error) {
        std::cerr << "try_except_log: cannot write the log file " << log_file_path() << ": "
                  << error.what() << std::endl;
    }
}

}  // namespace

std::filesystem::path log_file_path() {
    if (const char* folder = std::getenv("KESTRUNE_LOG_DIR"); folder && *folder) {
        return std::filesystem::path(folder) / "kestrune.log";
    }
    return data_folder() / "kestrune" / "log" / "kestrune.log";
}

std::function<void()> try_except_log(std::function<void()> callable) {
    if (!callable) {
        throw std::invalid_argument("try_except_log needs a callable");
    }
    return [callable = std::move(callable)]() noexcept {
        try {
            callable();
        } catch (const std::exception& error) {
            report(error.what());
        } catch (...) {
            report("unknown failure (not a std::exception)");
        }
    };
}

}  // namespace snagbook
