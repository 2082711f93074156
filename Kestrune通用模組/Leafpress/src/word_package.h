// Is a file a Word document the office should be given?
#pragma once

#include <filesystem>

namespace leafpress {

// Returns normally when `path` is a Word (OOXML) package: a ZIP archive whose
// "[Content_Types].xml" declares a WordprocessingML main part (.docx, .docm, .dotx, .dotm).
// Throws std::runtime_error saying what is wrong otherwise: missing, not a regular file,
// not a ZIP archive (a text file named .docx), or a ZIP archive of something else.
void check_word_package(const std::filesystem::path& path);

}  // namespace leafpress
