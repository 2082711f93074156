/*
 * Turns a path written with a Windows drive letter into one the running platform can open. Windows
 * builds keep the text as it is; elsewhere the drive prefix gives way to a root folder looked up
 * in the environment at each call, and the rest is joined below it.
 */
#include "common/drive_path.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kestrune {

#ifdef _WIN32

std::filesystem::path map_drive_path(std::string_view text) {
    // Through char8_t the bytes are read as UTF-8, not in the active code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

#else

namespace {

std::filesystem::path drive_root(char letter) {
    const std::string variable =
        std::string("KESTRUNE_DRIVE_") +
        static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // An empty variable counts as unset, here and for HOME.
    if (const char* root = std::getenv(variable.c_str()); root != nullptr && *root != '\0') {
        return root;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path map_drive_path(std::string_view text) {
    // "C:" and "C:x" lack the slash, so they pass through unchanged, backslashes included.
    const bool is_drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                          text[1] == ':' && (text[2] == '/' || text[2] == '\\');
    if (!is_drive) {
        return std::filesystem::path(std::string(text));
    }
    std::string tail(text.substr(3));
    for (char& c : tail) {
        if (c == '\\') {
            c = '/';
        }
    }
    // "C://x" is "C:/x" on Windows; here a leading "/" would make the tail an absolute path.
    tail.erase(0, tail.find_first_not_of('/'));
    // Normalizing gathers any surplus ".." at the front: "C:/a/../../b" becomes "../b", so
    // checking the first component is enough.
    const std::filesystem::path inside = std::filesystem::path(tail).lexically_normal();
    if (!inside.empty() && *inside.begin() == "..") {
        throw std::invalid_argument("the path \"" + std::string(text) +
                                    "\" climbs above the drive " + std::string(text.substr(0, 2)));
    }
    return drive_root(text[0]) / inside;
}

#endif

}  // namespace kestrune
