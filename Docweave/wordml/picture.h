// Picture files: reading one, telling its format and its size in pixels (stb_image).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace docweave::wordml {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct PictureFile {
    std::string bytes;
    std::string_view extension;     // "png", "jpeg", "gif" or "bmp"
    std::string_view content_type;  // "image/png", ...
    PixelSize pixels;
};

// Reads a PNG, JPEG, GIF or BMP file. Throws DocweaveError naming the file when it cannot be
// read, is not one of those formats, or its header gives no positive width and height.
PictureFile read_picture(const std::filesystem::path& file);

// The pixel width and height of a picture file (see read_picture for failures).
PixelSize picture_pixel_size(const std::filesystem::path& file);

}  // namespace docweave::wordml
