// The receipt template's placeholders and what one receipt puts in each.
//
// The shipped template (resources/收據範本.docx) and any template a user makes in its place hold
// these placeholders, each in a table cell (or a paragraph) of its own or with its label text;
// a cell that holds a placeholder is rewritten as one run in the fill's font and size:
//
//   {{買受人}} {{買受人統一編號}}                       buyer and the buyer's uniform number
//   {{年}} {{月}} {{日}}                                the date in the Republic of China
//                                                       calendar; blank when the date is hidden
//   {{品名1}}..{{品名7}} {{數量1}}.. {{單價1}}.. {{金額1}}..   the seven item lines
//   {{合計}}                                            the total in digits
//   {{大寫金額}}                                        the total in capital numerals, "...元整"
//   {{收據號碼}}                                        the receipt's number, "20250104-003" as
//                                                       in its file name and the book (optional:
//                                                       a template without it lacks nothing)
//   {{賣方名稱}} {{賣方統一編號}} {{賣方地址}} {{賣方電話}}  the seller block (settings)
//   {{免用統一發票章}} {{負責人章}}                    the stamp pictures, when asked for
//
// Every text is the request's text as read (cleaned, receipt_content.h), or the seller's line
// cleaned the same way, as document_text puts it in the document.
//
// Sizes. A cell is rewritten in one size, so every placeholder of a cell gets the same one: the
// largest, in half points, up to the fills' preferred size at which the cell's widest line (its
// template text with the fills put in) keeps to the cell's width (template_cells.h); never below
// a floor. A text still too wide at its floor wraps in its cell, except a figure: a quantity,
// unit price, amount or total, or the capital-numeral line, must stay readable on one line, so
// a receipt whose figure does not fit its cell at its floor (kFigureFloorPt for digits,
// kCapitalFloorPt for the capital line) is refused (UnprintableAmount).
// A placeholder in no table cell (a body paragraph) keeps its preferred size.
//
// Widths of texts. A filled cell is written in kReceiptFont, 標楷體, whatever the template's
// own font: DFKai-SB on Windows, AR PL UKai TW here (through the converter's font aliases). Both
// are fixed-pitch faces in which every ideograph and full-width form takes one em and every other
// character (digits, the comma, the minus sign, Latin letters) half an em; for AR PL UKai TW the
// glyph advances say exactly that (digits, "," and "-" are 512 of 1024 units; a test reads them
// with FreeType). text_width_ems (receipt_text.h) counts the same way.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Docweave/wordml/formatting.h"
#include "host/receipt/receipt_content.h"
#include "host/receipt/receipt_settings.h"
#include "host/receipt/template_cells.h"

namespace kestrune::receipt {

// The font every fill is written in (Latin and East Asian alike).
inline constexpr const char* kReceiptFont = "標楷體";

// The smallest sizes figures are printed in: below them digits, and the many strokes of the
// capital numerals, stop being readable on paper.
inline constexpr double kFigureFloorPt = 6;
inline constexpr double kCapitalFloorPt = 8;

// A receipt that cannot be printed readably: a figure that does not fit its cell at its floor,
// or a total too large for capital numerals. what() names the figure, its text
// and the cell's width.
class UnprintableAmount : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The box a stamp picture is fitted into on the receipt (enlarged or shrunk, its proportions
// kept), in inches: its printed size.
struct StampBox {
    double width_in;
    double height_in;
};
inline constexpr StampBox kExemptStampBox{1.95, 0.95};  // {{免用統一發票章}}
inline constexpr StampBox kOwnerSealBox{0.95, 0.95};    // {{負責人章}}

struct TemplateFill {
    std::string placeholder;
    std::string text;
    double font_size_pt = 12;
    docweave::wordml::ParagraphAlignment alignment = docweave::wordml::ParagraphAlignment::left;
    std::optional<std::filesystem::path> picture;  // inserted after the text when present
    double picture_width_in = 0;                   // the box the picture is fitted into,
    double picture_height_in = 0;                  // its proportions kept
    bool operator==(const TemplateFill&) const = default;
};

// The fills for one receipt numbered `number` ("20250104-003"), in the order they are applied,
// sized for the template's `cells` (see above). Throws UnprintableAmount.
std::vector<TemplateFill> receipt_fills(const ReceiptContent& content,
                                        const ReceiptSettings& settings, const std::string& number,
                                        const std::vector<TemplateCell>& cells);

// The text of the capital-numeral line for `total`: "新臺幣壹萬貳仟參佰元整". Throws
// UnprintableAmount for a total too large to be written in words (capital_numerals.h).
std::string capital_total_text(const mpz_class& total);

}  // namespace kestrune::receipt
