// The formatting steps of execute_set: each carries one placeholder's settings into one run or
// paragraph. The order of the writes is kept as the steps list them; the layer creates each
// property element at its schema place, so the order never shows in the markup.
#include <cmath>
#include <ostream>
#include <string>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/placeholder_text.h"
#include "Docweave/wordml/picture.h"
#include "common/drive_path.h"

namespace docweave {

namespace {

constexpr std::string_view kPictureFailure = "execute_set設定照片錯誤 --> ";

wordml::Length points(double value, std::string_view key) {
    // NaN and infinities are refused with the setting's name in the message; zero and negative
    // values pass on to Length::pt.
    if (!std::isfinite(value)) {
        throw DocweaveError("setting \"" + std::string(key) + "\" is not a number of points");
    }
    return wordml::Length::pt(value);
}

wordml::RgbColor color_of(const ColorComponents& components) {
    return wordml::RgbColor::from_components(components[0], components[1], components[2]);
}

}  // namespace

// execute_set passes this to Paragraph::write as on_run, so the paragraph settings are written
// again, with the same values, for each run it is called on. An indent, spacing or colour that is
// not set leaves the property as it stands.
void Docweave::Document::_format_body_run(wordml::Paragraph& paragraph, wordml::Run& run,
                                          const ReplaceSetting& S) {
    run.set_latin_font(S.latin_font);
    run.set_size(S.font_size);
    paragraph.set_alignment(S.alignment);
    run.set_east_asian_font(S.east_asian_font);
    if (S.left_indent) {
        paragraph.set_left_indent(points(*S.left_indent, "left_indent"));
    }
    if (S.line_spacing) {
        paragraph.set_exact_line_spacing(points(*S.line_spacing, "line_spacing"));
    }
    if (S.font_color) {
        run.set_color(color_of(*S.font_color));
    }
}

void Docweave::Document::_add_page_break(wordml::Run& run) {
    run.add_break(wordml::BreakType::page);
}

// Text up to the first marker stays in the run; the parts after it are joined, markers dropped,
// into one new run behind it. With a, b and c separated by two markers, the run keeps a and the
// remark reads bc. fill_cell calls this before _format_cell_run.
void Docweave::Document::_split_remark(wordml::Paragraph& paragraph, wordml::Run& run,
                                       const ReplaceSetting& S) {
    const std::string text = run.text();
    if (text.find(kRemarkMarker) == std::string::npos) {
        return;
    }
    const auto parts = split_at(text, kRemarkMarker);
    std::string remark_text;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        remark_text += parts[i];
    }
    run.set_text(parts[0]);
    auto remark = paragraph.add_run_after(run, remark_text);
    // The remark has a size of its own but shares fonts and colour with the text ahead of it,
    // which gets S.font_size from _format_cell_run.
    remark.set_size(S.remark.font_size);
    remark.set_latin_font(S.latin_font);
    remark.set_east_asian_font(S.east_asian_font);
    if (S.font_color) {
        remark.set_color(color_of(*S.font_color));
    }
}

void Docweave::Document::_format_cell_run(wordml::Run& run, const ReplaceSetting& S) {
    run.set_latin_font(S.latin_font);
    run.set_size(S.font_size);
    run.set_east_asian_font(S.east_asian_font);
    if (S.font_color) {
        run.set_color(color_of(*S.font_color));
    }
}

// Called in a second loop over the cell's paragraphs, once the runs and pictures of the current
// placeholder are done.
void Docweave::Document::_format_cell_paragraph(wordml::Paragraph& paragraph,
                                                const ReplaceSetting& S) {
    paragraph.set_alignment(S.alignment);
    if (S.left_indent) {
        paragraph.set_left_indent(points(*S.left_indent, "left_indent"));
    }
    if (S.line_spacing) {
        paragraph.set_exact_line_spacing(points(*S.line_spacing, "line_spacing"));
    }
}

// A std::exception raised here, such as the std::invalid_argument of a refused drive path, is
// written to messages_ and goes no further: the cell keeps its replaced text and the fill goes on.
// The caller checks that image_path is set.
void Docweave::Document::_insert_picture(wordml::Paragraph& paragraph, const ReplaceSetting& S) {
    try {
        const auto file = kestrune::map_drive_path(S.image_path.value());
        const auto pixels = wordml::picture_pixel_size(file);
        std::optional<wordml::Length> width, height;
        if (S.image_fixed_ratio) {
            if (!S.image_width || !S.image_height) {
                throw DocweaveError("picture " + *S.image_path +
                                    ": a picture of fixed ratio needs both image_width and "
                                    "image_height (inches) for its box");
            }
            const auto [w, h] =
                _fit_picture(pixels.width, pixels.height, *S.image_width, *S.image_height);
            width = wordml::Length::inches(w);
            height = wordml::Length::inches(h);
        } else {
            // Without a fixed ratio the two sides are independent, and a side that is not set
            // reaches add_picture as an empty optional.
            if (S.image_width) {
                width = wordml::Length::inches(*S.image_width);
            }
            if (S.image_height) {
                height = wordml::Length::inches(*S.image_height);
            }
        }
        paragraph.add_run().add_picture(file, width, height);
    } catch (const std::exception& failure) {
        *messages_ << kPictureFailure << failure.what() << std::endl;
    }
}

// Scales w by h to the largest size of the same ratio inside the box. Pixels come in and inches go
// out, which works because the result depends on the ratio and the box: 200 by 100 pixels in a box
// of 4 by 3 gives 4 by 2.
std::pair<double, double> Docweave::Document::_fit_picture(double w, double h, double w_max,
                                                           double h_max) {
    const double ratio = w / h;
    if (w < w_max && h < h_max) {
        if (w < w_max) {
            w = w_max;
            h = w_max / ratio;
        }
        // Enlarging may overshoot the box, and the shrinking below corrects it: 2 by 1 in a box of
        // 4 by 3 grows to 4 by 2, then 6 by 3, and is cut back to 4 by 2.
        if (h < h_max) {
            h = h_max;
            w = h_max * ratio;
        }
    }
    if (w > w_max || h > h_max) {
        if (w > w_max) {
            w = w_max;
            h = w_max / ratio;
        }
        // Tests the height left by the width step: 100 by 200 in a box of 4 by 3 becomes 4 by 8
        // there, then 1.5 by 3 here.
        if (h > h_max) {
            h = h_max;
            w = h_max * ratio;
        }
    }
    return {w, h};
}

}  // namespace docweave
