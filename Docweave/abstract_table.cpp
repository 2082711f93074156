// Document::_add_table: the fixed patent-abstract table.
//
// Layout of the 4 x 3 core (extra rows and columns only get the centring and widths):
//
//   row 0 (0.8 cm)  | 專利編號 | 專利名稱 | 關聯性 |
//   row 1 (0.8 cm)  | PAPN     | title    |        |
//   row 2 (8 cm)    | 摘要：<br/>abstract         |   one cell spanning the three columns
//   row 3 (10 cm)   | the picture, centred       |   one cell spanning the three columns
//
// Columns are 2, 12.2 and 2 cm. The widths are set after row 2 is merged and before row 3 is,
// so the merged abstract cell, which every index of row 2 names, ends with the last width set
// on it (2 cm), while the picture cell's width is the sum of the three (16.2 cm); the grid
// columns, which layout follows, are 2, 12.2 and 2 cm either way.
#include <array>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/picture.h"
#include "Docweave/wordml/xml_text.h"
#include "common/drive_path.h"

namespace docweave {

namespace {

using wordml::Length;

constexpr std::array<const char*, 3> kHeaders = {"專利編號", "專利名稱", "關聯性"};
constexpr double kPictureBoxWidthCm = 16.4;
constexpr double kPictureBoxHeightCm = 13;

enum class PictureShape { wide, tall };

// Wide when w >= (16.4 / 13) * h in floating point: made as wide as the box; tall otherwise:
// made as high as the box. Either way the picture stays inside the box.
PictureShape shape_of(wordml::PixelSize pixels) {
    const double w = pixels.width, h = pixels.height;
    return w >= (kPictureBoxWidthCm / kPictureBoxHeightCm) * h ? PictureShape::wide
                                                               : PictureShape::tall;
}

// Reads the picture's shape; a picture that cannot be read writes why (that text alone) to
// `messages` and has no shape.
std::optional<PictureShape> read_shape(const std::string& image_path, std::ostream& messages) {
    try {
        return shape_of(wordml::picture_pixel_size(kestrune::map_drive_path(image_path)));
    } catch (const std::exception& error) {
        messages << error.what() << std::endl;
        return std::nullopt;
    }
}

// Empties the merged picture cell and puts the picture, fitted into the box, into a new run of
// its first paragraph, which is then centred. Writes "插入圖片錯誤" to `messages` and stops where
// it failed when the picture has no shape or the layer refuses it.
void place_picture(wordml::Table& table, const std::string& image_path,
                   std::optional<PictureShape> shape, std::ostream& messages) {
    try {
        auto target_cell = table.rows().at(3).cells().at(0);
        target_cell.set_text("");
        auto paragraph = target_cell.paragraphs().at(0);
        auto run = paragraph.add_run();
        if (!shape) {
            throw DocweaveError("the picture has no size");
        }
        const auto path = kestrune::map_drive_path(image_path);
        if (*shape == PictureShape::wide) {
            run.add_picture(path, Length::cm(kPictureBoxWidthCm));
        } else {
            run.add_picture(path, std::nullopt, Length::cm(kPictureBoxHeightCm));
        }
        paragraph.set_alignment(wordml::ParagraphAlignment::center);
    } catch (const std::exception&) {
        messages << "插入圖片錯誤" << std::endl;
    }
}

}  // namespace

void Docweave::Document::_add_table(const AbstractTable& t) {
    auto& document = open_document("_add_table");
    if (t.rows < 1 || t.cols < 3) {
        throw DocweaveError("_add_table: the table needs at least 1 row and 3 columns (asked " +
                            std::to_string(t.rows) + " by " + std::to_string(t.cols) + ")");
    }
    for (const auto& [field, text] :
         {std::pair{"abstract", &t.abstract}, {"PAPN", &t.PAPN}, {"title", &t.title}}) {
        if (const auto fault = wordml::find_xml_text_fault(text->text(), true)) {
            throw DocweaveError("_add_table: the " + std::string(field) + " holds " +
                                fault->description() + "; nothing was added");
        }
    }
    auto body = document.body();
    auto table = body.add_table(static_cast<std::size_t>(t.rows), static_cast<std::size_t>(t.cols));

    try {
        table.set_style("Table Grid");
    } catch (const DocweaveError&) {
        *messages_ << "無法設定格線" << std::endl;
    }

    for (std::size_t i = 0; i < kHeaders.size(); ++i) {
        table.cell(0, i).set_text(kHeaders[i]);
    }
    for (long i = 0; i < t.rows; ++i) {
        for (long j = 0; j < t.cols; ++j) {
            table.cell(i, j).set_vertical_alignment(wordml::VerticalAlignment::center);
        }
    }

    // A table of fewer than 4 rows fails from here on (the layer names the missing row); what
    // was appended so far stays, without the page break.
    table.cell(1, 0).set_text(t.PAPN.text());
    table.cell(1, 1).set_text(t.title.text());
    table.cell(1, 2).set_text("");

    auto merged_cell = table.cell(2, 0).merge(table.cell(2, 1)).merge(table.cell(2, 2));
    merged_cell.set_text("摘要：\n" + t.abstract.text());

    const std::array<double, 4> heights_cm = {0.8, 0.8, 8, 10};
    auto rows = table.rows();
    if (rows.size() < heights_cm.size()) {
        throw DocweaveError("_add_table: the abstract table needs at least 4 rows, the table has " +
                            std::to_string(rows.size()));
    }
    for (std::size_t i = 0; i < heights_cm.size(); ++i) {
        rows[i].set_height(Length::cm(heights_cm[i]));
    }

    for (const auto& row : rows) {
        row.cells().at(1).set_width(Length::cm(12.2));
    }
    for (const auto& row : rows) {
        row.cells().at(0).set_width(Length::cm(2));
        row.cells().at(2).set_width(Length::cm(2));
    }

    table.cell(3, 0).merge(table.cell(3, 1)).merge(table.cell(3, 2));

    if (t.image_path) {
        place_picture(table, *t.image_path, read_shape(*t.image_path, *messages_), *messages_);
    }

    body.add_page_break();
}

}  // namespace docweave
