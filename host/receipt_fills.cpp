/*
 * Turns a receipt's content and the seller's settings into the list of fills for the template, one
 * per placeholder, each with its text, font size and alignment or with a picture. receipt_fills
 * sets the order: buyer, date, item lines, totals, seller, stamps. Most texts are first shortened
 * or formatted and then given a size at which their estimated width fits the cell. Fields with
 * nothing to show still get a fill, with blank or empty text, so the list covers the same
 * placeholders for each receipt.
 */
#include "host/receipt_fills.h"

#include <algorithm>
#include <cmath>

#include "host/capital_numerals.h"
#include "host/document_text.h"
#include "host/utf8_text.h"

namespace kestrune::receipt {

namespace {

using docweave::wordml::ParagraphAlignment;

// Usable widths of the template's cells in points (cell width less its margins); the template
// generator (resources/make_template.py) lays the cells out with these widths.
constexpr double kBuyerWidth = 221;
// These widths must stay in step with the template's layout: a value larger than the real cell
// makes text wrap that was meant to fit.
constexpr double kBuyerNumberWidth = 146;
constexpr double kItemNameWidth = 179;
constexpr double kQuantityWidth = 51;
constexpr double kPriceWidth = 66;
constexpr double kAmountWidth = 89;
constexpr double kCapitalWidth = 480;  // the line after its label "總計　"
constexpr double kSellerWidth = 186;   // after the longest label "營業人名稱："

// Longest texts kept (code points); longer ones end in "…".
constexpr std::size_t kMaxBuyer = 60;
constexpr std::size_t kMaxBuyerNumber = 20;
constexpr std::size_t kMaxItemName = 40;
constexpr std::size_t kMaxSellerLine = 60;

// Two ideographic spaces: a blank date part, wide enough to write the number by hand.
constexpr const char* kBlankDatePart = "\u3000\u3000";

// The largest size (in points, a multiple of a half) up to `preferred` at which `text` fits
// `width_pt`, at least `smallest` (a longer text wraps in its cell).
double fitting_size(const std::string& text, double width_pt, double preferred, double smallest) {
    const double ems = text_width_ems(decode_utf8(text));
    // Empty text has no width to divide by, and takes the preferred size.
    if (ems <= 0) {
        return preferred;
    }
    // Doubling before the floor rounds down to half points, never up past the cell's width. 20 ems
    // in 179 pt give 8.95, so 8.5. 40 ems give 4, which the clamp raises to a smallest size of 7,
    // and the text wraps. std::clamp needs `smallest` to be no more than `preferred`, which each
    // call here keeps to.
    const double fitting = std::floor(width_pt / ems * 2) / 2;
    return std::clamp(fitting, smallest, preferred);
}

TemplateFill text_fill(std::string placeholder, std::string text, double size,
                       ParagraphAlignment alignment) {
    TemplateFill fill;
    fill.placeholder = std::move(placeholder);
    fill.text = std::move(text);
    fill.font_size_pt = size;
    fill.alignment = alignment;
    return fill;
}

TemplateFill fitted_fill(std::string placeholder, std::string text, double width_pt,
                         double preferred, double smallest, ParagraphAlignment alignment) {
    // The size has to be worked out before `text` is moved from on the next line.
    const double size = fitting_size(text, width_pt, preferred, smallest);
    return text_fill(std::move(placeholder), std::move(text), size, alignment);
}

TemplateFill picture_fill(std::string placeholder, bool shown, const std::filesystem::path& picture,
                          StampBox box) {
    // A stamp that is switched off keeps this empty text and gets no picture, so its placeholder
    // is still part of the list.
    TemplateFill fill = text_fill(std::move(placeholder), "", 12, ParagraphAlignment::center);
    if (shown) {
        fill.picture = picture;
        fill.picture_width_in = box.width_in;
        fill.picture_height_in = box.height_in;
    }
    return fill;
}

void add_date(std::vector<TemplateFill>& fills, const ReceiptContent& content) {
    const auto part = [&](int value) {
        return content.show_date ? std::to_string(value) : std::string(kBlankDatePart);
    };
    // The Republic of China calendar counts 1912 as year 1, so 2025 becomes 114. Dates before 1912
    // would give zero or less.
    const int roc_year = static_cast<int>(content.date.year()) - 1911;
    fills.push_back(text_fill("{{年}}", part(roc_year), 12, ParagraphAlignment::right));
    fills.push_back(text_fill("{{月}}", part(static_cast<int>(unsigned(content.date.month()))), 12,
                              ParagraphAlignment::right));
    fills.push_back(text_fill("{{日}}", part(static_cast<int>(unsigned(content.date.day()))), 12,
                              ParagraphAlignment::right));
}

void add_items(std::vector<TemplateFill>& fills, const ReceiptContent& content) {
    // Runs over the template's lines, not the items: unused lines get four empty fills, and items
    // beyond kItemLines are not printed.
    for (std::size_t line = 0; line < kItemLines; ++line) {
        // Placeholders are numbered from 1, so items[0] fills {{品名1}}.
        const std::string n = std::to_string(line + 1);
        std::string name, quantity, price, amount;
        if (line < content.items.size()) {
            const ReceiptItem& item = content.items[line];
            name = document_text(item.name, kMaxItemName);
            // A line with a name only (no quantity, no price) is a note: no figures.
            if (item.quantity != 0 || item.unit_price != 0) {
                // One figure other than zero is enough to print all three, so a quantity of 3 at
                // price 0 is shown in full. The amount is taken from the item as it stands and not
                // multiplied here.
                quantity = grouped_digits(item.quantity);
                price = grouped_digits(item.unit_price);
                amount = grouped_digits(item.amount);
            }
        }
        const auto right = ParagraphAlignment::right;
        fills.push_back(fitted_fill("{{品名" + n + "}}", name, kItemNameWidth, 11, 7,
                                    ParagraphAlignment::left));
        // Figures may shrink to 6 pt, one point below the name's limit.
        fills.push_back(fitted_fill("{{數量" + n + "}}", quantity, kQuantityWidth, 11, 6, right));
        fills.push_back(fitted_fill("{{單價" + n + "}}", price, kPriceWidth, 11, 6, right));
        fills.push_back(fitted_fill("{{金額" + n + "}}", amount, kAmountWidth, 11, 6, right));
    }
}

void add_seller(std::vector<TemplateFill>& fills, const SellerDetails& seller) {
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"{{賣方名稱}}", document_text(seller.name, kMaxSellerLine)},
        {"{{賣方統一編號}}", document_text(seller.uniform_number, kMaxSellerLine)},
        {"{{賣方地址}}", document_text(seller.address, kMaxSellerLine)},
        {"{{賣方電話}}", document_text(seller.phone, kMaxSellerLine)}};
    // The four seller lines share one size, the smallest that any of them needs, which is why
    // sizing and filling are separate loops. If the address is 20 ems wide, 186 / 20 = 9.3 rounds
    // down to 9 and all four lines are set at 9 pt. Empty lines return 10.5 and do not lower the
    // result.
    double size = 10.5;
    for (const auto& [placeholder, text] : lines) {
        size = std::min(size, fitting_size(text, kSellerWidth, 10.5, 7));
    }
    for (const auto& [placeholder, text] : lines) {
        fills.push_back(text_fill(placeholder, text, size, ParagraphAlignment::left));
    }
}

}  // namespace

std::string capital_total_text(const mpz_class& total) {
    // The total is an integer of unlimited size, so there may be no wording for it. The line then
    // refers the reader to the total in digits, still behind the currency name.
    const std::optional<std::string> words = capital_amount_text(total);
    return "新臺幣" + words.value_or("（金額過大，以數字合計為準）");
}

std::vector<TemplateFill> receipt_fills(const ReceiptContent& content,
                                        const ReceiptSettings& settings) {
    std::vector<TemplateFill> fills;
    fills.push_back(fitted_fill("{{買受人}}", document_text(content.buyer, kMaxBuyer), kBuyerWidth,
                                12, 8, ParagraphAlignment::left));
    fills.push_back(fitted_fill("{{買受人統一編號}}",
                                document_text(content.buyer_number, kMaxBuyerNumber),
                                kBuyerNumberWidth, 12, 8, ParagraphAlignment::left));
    add_date(fills, content);
    add_items(fills, content);
    // The total is fitted to the width of the amount column but starts from 12 pt instead of 11.
    fills.push_back(fitted_fill("{{合計}}", grouped_digits(content.total), kAmountWidth, 12, 6,
                                ParagraphAlignment::right));
    // The capital line's cell starts with its label, so the whole cell takes the fill's size.
    fills.push_back(fitted_fill("{{大寫金額}}", capital_total_text(content.total), kCapitalWidth,
                                12, 8, ParagraphAlignment::left));
    add_seller(fills, settings.seller);
    fills.push_back(picture_fill("{{免用統一發票章}}", content.show_exempt_stamp,
                                 settings.exempt_stamp_picture, kExemptStampBox));
    fills.push_back(picture_fill("{{負責人章}}", content.show_owner_seal,
                                 settings.owner_seal_picture, kOwnerSealBox));
    return fills;
}

}  // namespace kestrune::receipt
