// The widths receipt_fills counts with, read from the face the converter really renders 標楷體
// in: fontconfig with the converter's font aliases names the file, FreeType reads the glyph
// advances. Digits, the comma and the minus sign must be no wider than half an em, and the
// ideographs of the labels and capital numerals no wider than one; else a figure that the fill
// measured as fitting could cross its cell border on paper.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>

#include "common/testing/test_support.h"
#include "host/receipt/receipt_fills.h"
#include "host/receipt/receipt_text.h"
#include "office_setup.h"

namespace kestrune::receipt {
namespace {

using kestrune::testing::ScratchFolder;

class ReceiptFont : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path config = leafpress::write_font_config(folder_ / "fonts");
        const std::string found =
            kestrune::testing::output_of({"env", "FONTCONFIG_FILE=" + config.string(), "fc-match",
                                          "-f", "%{file}\n%{index}", kReceiptFont});
        const std::size_t split = found.find('\n');
        ASSERT_NE(split, std::string::npos) << found;
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        ASSERT_EQ(FT_New_Face(library_, found.substr(0, split).c_str(),
                              std::stol(found.substr(split + 1)), &face_),
                  0)
            << found;
    }
    void TearDown() override {
        if (face_ != nullptr) {
            FT_Done_Face(face_);
        }
        if (library_ != nullptr) {
            FT_Done_FreeType(library_);
        }
    }

    // The advance of `c` in ems.
    double advance_ems(char32_t c) {
        const FT_UInt glyph = FT_Get_Char_Index(face_, c);
        EXPECT_NE(glyph, 0u) << "no glyph for U+" << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE), 0);
        return static_cast<double>(face_->glyph->advance.x) / face_->units_per_EM;
    }

    ScratchFolder folder_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST_F(ReceiptFont, EveryCharacterOfAFigureOrItsLabelIsNoWiderThanCounted) {
    ASSERT_NE(face_, nullptr);
    EXPECT_STREQ(face_->family_name, "AR PL UKai TW");
    const std::u32string characters =
        decode_utf8("0123456789,-新臺幣零壹貳參肆伍陸柒捌玖拾佰仟萬億兆京垓秭負元整總計　收據號碼");
    for (const char32_t c : characters) {
        const std::u32string one(1, c);
        EXPECT_LE(advance_ems(c), text_width_ems(one)) << encode_utf8(one);
    }
}

}  // namespace
}  // namespace kestrune::receipt
