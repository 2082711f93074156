// Pictures whose headers lie about their size, given to execute_set: each is either reported on
// its line ("execute_set設定照片錯誤 --> ...") or placed inside its box; the rest of the fill goes
// on, and the saved file opens again.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/package/tests/zip_fixture.h"
#include "Docweave/tests/fill_fixture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {
namespace {

namespace xml = wordml::xml;
using kestrune::testing::write_file;

// Builds the first bytes of PNG, GIF and JPEG files by hand, so a header can claim a size that no
// pixels back up, and runs them through one parameterised test. The bytes go to a scratch file
// that is set as the picture for one placeholder, beside a second placeholder that takes plain
// text. What the fill prints then picks the outcome to check: an error line with no drawing, or
// silence with one drawing.
std::string big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}
std::string little_endian16(std::uint16_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

// A PNG signature and header chunk (with its right CRC) claiming `width` x `height`, and no
// pixel data at all.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
    // Two four-byte sizes and these five bytes make the 13 given below as the chunk length; that
    // length leaves out the letters IHDR, while the CRC covers them.
    const std::string chunk =
        "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + big_endian(13) + chunk +
           big_endian(docweave::fixture::crc32(chunk));
}

std::string gif_header(std::uint16_t width, std::uint16_t height) {
    return "GIF89a" + little_endian16(width) + little_endian16(height) +
           std::string("\x00\x00\x00", 3);
}

// A JPEG start and frame header claiming `width` x `height`, then the end.
std::string jpeg_header(std::uint16_t width, std::uint16_t height) {
    // JPEG puts the high byte first and the height before the width, the reverse of the GIF helper
    // on both counts.
    const auto be16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The frame length 0x0011 = 17 counts itself: 2 + 1 + 4 for the sizes + 10 of the last 12
    // bytes. A longer or shorter tail needs a new length here.
    return std::string("\xff\xd8\xff\xc0\x00\x11\x08", 7) + be16(height) + be16(width) +
           std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9", 12);
}

struct LyingPicture {
    const char* name;
    const char* file_name;
    std::function<std::string()> bytes;
};
void PrintTo(const LyingPicture& c, std::ostream* os) {
    *os << c.name;
}

class LyingPictureHeader : public ::testing::TestWithParam<LyingPicture> {};

TEST_P(LyingPictureHeader, IsReportedOrPlacedInsideItsBox) {
    constexpr double kBoxWidth = 4, kBoxHeight = 2;  // inches
    ScratchFolder folder;
    const auto picture = folder / GetParam().file_name;
    write_file(picture, GetParam().bytes());
    auto document = open_document(fixture("fill-pictures.docx"));
    document->set("【圖一】", "照片",
                  {.image_path = picture.string(),
                   .image_height = kBoxHeight,
                   .image_width = kBoxWidth,
                   .image_fixed_ratio = true});
    document->set("【圖二】", "其餘照填");
    ::testing::internal::CaptureStdout();
    // Only this call is captured, so output from opening or saving the document cannot pass for a
    // picture error.
    document->execute_set();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    auto filled = save_and_reopen(*document, folder / "filled.docx");

    std::string texts;
    for (const auto& row : first_table(filled).rows()) {
        for (const auto& cell : row.cells()) {
            texts += cell.text() + "|";
        }
    }
    // The bar closes a cell's text, so some cell must end with the caption whether or not the
    // picture was placed.
    EXPECT_THAT(texts, ::testing::HasSubstr("照片|"));
    EXPECT_THAT(texts, ::testing::HasSubstr("其餘照填|")) << "the fill goes on after the picture";

    const auto extents = xml::descendants(first_table(filled).names(), first_table(filled).node(),
                                          xml::kWp, "extent");
    if (printed.empty()) {
        // An ASSERT, because the lines below index the first extent.
        ASSERT_EQ(extents.size(), 1u);
        const double cx = std::stod(extents[0].attribute("cx").value()) / 914400;
        const double cy = std::stod(extents[0].attribute("cy").value()) / 914400;
        // Extents are in units of 1/914400 inch. With the ratio kept, the 1 << 24 by 1 strip at 4
        // inches (3657600 units) would be 3657600 / 16777216 = 0.2 units high, which must not end
        // up as 0.
        EXPECT_GT(cx, 0);
        EXPECT_GT(cy, 0);
        // The tolerance is less than one unit (about 1.09e-6 inch), so it forgives rounding in the
        // division but not an extent one unit too large.
        EXPECT_LE(cx, kBoxWidth + 1e-6);
        EXPECT_LE(cy, kBoxHeight + 1e-6);
    } else {
        EXPECT_THAT(printed, ::testing::StartsWith("execute_set設定照片錯誤 --> "));
        EXPECT_TRUE(extents.empty());
    }
}

// The sizes sit at the edges of integer types: 0xffffffff is -1 as a signed 32-bit number, and
// 65535 x 65535 is beyond the signed 32-bit range. No case states which outcome it expects; the
// test accepts either.
INSTANTIATE_TEST_SUITE_P(
    Pictures, LyingPictureHeader,
    ::testing::Values(
        LyingPicture{"png_claims_2gi_square", "huge.png",
                     [] { return png_header(0x7fffffff, 0x7fffffff); }},
        LyingPicture{"png_claims_4gi_wide", "wide.png", [] { return png_header(0xffffffff, 1); }},
        LyingPicture{"png_claims_16mi_by_1", "strip.png", [] { return png_header(1 << 24, 1); }},
        LyingPicture{"png_claims_no_pixels", "empty.png", [] { return png_header(0, 0); }},
        LyingPicture{"gif_claims_64ki_square", "huge.gif", [] { return gif_header(65535, 65535); }},
        LyingPicture{"jpeg_claims_64ki_square", "huge.jpg",
                     [] { return jpeg_header(65500, 65500); }},
        LyingPicture{"text_named_png", "letter.png",
                     [] { return std::string("not a picture at all\n"); }},
        LyingPicture{"png_signature_only", "cut.png",
                     [] { return std::string("\x89PNG\r\n\x1a\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docweave::test
