/*
 * Loads a picture whole into memory, picks its format from the leading bytes and has stb_image
 * take the pixel size from the header without decoding the pixels. The file name's extension plays
 * no part. The size limit is tested before any content is read, and a file that fails a check is
 * refused with a DocweaveError naming it.
 */
#include "Docweave/wordml/picture.h"

#include <fstream>
#include <iterator>
#include <limits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include "Docweave/package/error.h"

namespace docweave::wordml {

namespace {

struct Format {
    std::string_view magic;
    std::string_view extension;
    std::string_view content_type;
};

constexpr Format kFormats[] = {
    {"\x89PNG\r\n\x1a\n", "png", "image/png"},
    {"\xFF\xD8\xFF", "jpeg", "image/jpeg"},
    {"GIF87a", "gif", "image/gif"},
    {"GIF89a", "gif", "image/gif"},
    {"BM", "bmp", "image/bmp"},
};

// Pictures bigger than this are not templates' logos and stamps; refuse rather than load them.
constexpr std::uintmax_t kMaxPictureBytes = 256u << 20;

std::string read_file(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        throw DocweaveError("cannot read picture " + file.string() + ": " + error.message());
    }
    if (size > kMaxPictureBytes) {
        throw DocweaveError("picture " + file.string() + " is larger than 256 MiB");
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that has shrunk since its size was taken ends the read early and throws. An empty
    // file passes here; read_picture refuses it, as no signature matches.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw DocweaveError("cannot read picture " + file.string());
    }
    return bytes;
}

}  // namespace

PictureFile read_picture(const std::filesystem::path& file) {
    PictureFile picture;
    picture.bytes = read_file(file);
    const Format* format = nullptr;
    // No signature in the table is the start of another, so at most one entry matches.
    for (const auto& candidate : kFormats) {
        if (std::string_view(picture.bytes).starts_with(candidate.magic)) {
            format = &candidate;
        }
    }
    int width = 0, height = 0, channels = 0;
    // stb_image takes the length as an int, so the size is compared before the cast.
    if (format == nullptr || picture.bytes.size() > std::numeric_limits<int>::max() ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(picture.bytes.data()),
                               static_cast<int>(picture.bytes.size()), &width, &height,
                               &channels)) {
        throw DocweaveError("picture " + file.string() +
                            " is not a PNG, JPEG, GIF or BMP file that can be read");
    }
    if (width <= 0 || height <= 0) {
        throw DocweaveError("picture " + file.string() + " has no width or height");
    }
    // Both views point into the string literals of kFormats, so they outlive this call.
    picture.extension = format->extension;
    picture.content_type = format->content_type;
    picture.pixels = {width, height};
    return picture;
}

PixelSize picture_pixel_size(const std::filesystem::path& file) {
    return read_picture(file).pixels;
}

}  // namespace docweave::wordml
