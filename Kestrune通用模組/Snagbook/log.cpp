#include "Snagbook/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

namespace snagbook {

namespace {

constexpr std::size_t kMaxFileSize = 1024 * 1024;
constexpr std::size_t kMaxFiles = 3;

std::filesystem::path data_folder() {
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
        return data_home;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
}

spdlog::level::level_enum spdlog_level(Level level) {
    switch (level) {
        case Level::info:
            return spdlog::level::info;
        case Level::warning:
            return spdlog::level::warn;
        case Level::error:
            break;
    }
    return spdlog::level::err;
}

// Writes one line to the log file. The file logger is made on first use for the file then in
// force, and again when the file changes (tests point the log elsewhere). REQUIRES: the caller
// holds the log's mutex.
void write_to_file(Level level, std::string_view text) {
    static std::shared_ptr<spdlog::logger> logger;
    static std::filesystem::path logger_path;
    const std::filesystem::path path = log_file_path();
    if (!logger || logger_path != path) {
        logger.reset();
        std::filesystem::create_directories(path.parent_path());
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(),
                                                                           kMaxFileSize, kMaxFiles);
        logger = std::make_shared<spdlog::logger>("snagbook", std::move(sink));
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        logger->set_level(spdlog::level::trace);
        logger_path = path;
    }
    logger->log(spdlog_level(level), "{}", text);
    logger->flush();
}

}  // namespace

std::filesystem::path log_file_path() {
    if (const char* folder = std::getenv("KESTRUNE_LOG_DIR"); folder && *folder) {
        return std::filesystem::path(folder) / "kestrune.log";
    }
    return data_folder() / "kestrune" / "log" / "kestrune.log";
}

void log(Level level, std::string_view message) noexcept {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    try {
        std::cerr << message << std::endl;
    } catch (...) {
        // The console is gone (a closed stderr); the file may still take the message.
    }
    try {
        write_to_file(level, message);
    } catch (const std::exception& error) {
        try {
            std::cerr << "snagbook: cannot write the log file " << log_file_path() << ": "
                      << error.what() << std::endl;
        } catch (...) {
        }
    }
}

void report_failure(std::string_view where, std::string_view failure) noexcept {
    if (where.empty()) {
        log(Level::error, failure);
        return;
    }
    try {
        log(Level::error, std::string(where) + ": " + std::string(failure));
    } catch (...) {
        log(Level::error, failure);  // the longer line could not be made
    }
}

}  // namespace snagbook
