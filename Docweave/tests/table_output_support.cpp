/*
 * Shared helpers for the table tests: template paths, a PNG writer, a capture of standard output
 * and a reader of a saved document's body.
 */
#include "table_output_support.h"

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "Docweave/wordml/word_document.h"

namespace docweave::testing {

namespace fs = std::filesystem;

fs::path grid_template() {
    return fs::path(KESTRUNE_TEST_DATA) / "table-template.docx";
}
fs::path no_grid_template() {
    return fs::path(KESTRUNE_TEST_DATA) / "table-template-no-grid.docx";
}

void write_png(const fs::path& file, int width, int height) {
    // Three bytes per pixel, so 2 x 1 pixels take 6 bytes. The cast comes first so that the
    // product is computed in size_t, not in int.
    const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 0x80);
    if (!stbi_write_png(file.c_str(), width, height, 3, pixels.data(), width * 3)) {
        throw std::runtime_error("cannot write the picture " + file.string());
    }
}

std::string stdout_of(const std::function<void()>& call) {
    ::testing::internal::CaptureStdout();
    // The capture has to end when the call throws too, since gtest allows one capture of standard
    // output at a time.
    try {
        call();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    return ::testing::internal::GetCapturedStdout();
}

std::string saved_body_xml(const fs::path& docx) {
    // Reads the file back from disk, so the result is what was saved.
    auto document = wordml::WordDocument::open(docx);
    std::ostringstream out;
    document.body().node().print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace docweave::testing
