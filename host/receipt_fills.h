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
//   {{賣方名稱}} {{賣方統一編號}} {{賣方地址}} {{賣方電話}}  the seller block (settings)
//   {{免用統一發票章}} {{負責人章}}                    the stamp pictures, when asked for
//
// Every text is the request's text cleaned by document_text; font sizes shrink (down to a
// floor) so that a long text keeps to its cell's width.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Docweave/wordml/formatting.h"
#include "host/receipt_content.h"
#include "host/receipt_settings.h"

namespace kestrune::receipt {

// The font every fill is written in (Latin and East Asian alike).
inline constexpr const char* kReceiptFont = "標楷體";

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

// The fills for one receipt, in the order they are applied. Placeholders that share a cell are
// given the same font size, since the cell ends in the formatting of the last one applied.
std::vector<TemplateFill> receipt_fills(const ReceiptContent& content,
                                        const ReceiptSettings& settings);

// The text of the capital-numeral line for `total`: "新臺幣壹萬貳仟參佰元整", or, for a total
// too large to be written in words, "新臺幣（金額過大，以數字合計為準）".
std::string capital_total_text(const mpz_class& total);

}  // namespace kestrune::receipt
