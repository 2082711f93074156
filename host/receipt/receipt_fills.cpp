/*
 * Produces the text or picture and the font size for the placeholders of the receipt template.
 * Each value first becomes a planned fill with a preferred size and a floor; then the template's
 * cells are taken one by one, and the fills standing in a cell get a common size at which its
 * widest line fits, as far as the floor allows. At the end the sizing data is dropped and the bare
 * fills are returned in the order they were planned. An amount that cannot be shown legibly raises
 * UnprintableAmount, and then no list is returned at all.
 */
#include "host/receipt/receipt_fills.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/receipt/capital_numerals.h"
#include "host/receipt/receipt_text.h"

namespace kestrune::receipt {

namespace {

using docweave::wordml::ParagraphAlignment;

// Longest texts kept (code points); longer ones end in "…".
constexpr std::size_t kMaxBuyer = 60;
constexpr std::size_t kMaxBuyerNumber = 20;
constexpr std::size_t kMaxItemName = 40;
constexpr std::size_t kMaxSellerLine = 60;

// Two ideographic spaces: a blank date part, wide enough to write the number by hand.
constexpr const char* kBlankDatePart = "\u3000\u3000";

// A fill with what sizing it needs: its floor and, for a figure, what to call it when it does
// not fit.
struct PlannedFill {
    TemplateFill fill;
    // In points. Where several fills share a cell, the highest of their floors counts.
    double smallest = 0;
    std::string figure;  // "the unit price of line 2"; empty: not a figure (it may wrap)
};

// Leaving out `figure` marks the text as one that may wrap: it can be too wide at its floor
// without an error. Naming it makes the same case throw.
PlannedFill text_fill(std::string placeholder, std::string text, double preferred, double smallest,
                      ParagraphAlignment alignment, std::string figure = {}) {
    PlannedFill planned;
    planned.fill.placeholder = std::move(placeholder);
    planned.fill.text = std::move(text);
    planned.fill.font_size_pt = preferred;
    planned.fill.alignment = alignment;
    planned.smallest = smallest;
    planned.figure = std::move(figure);
    return planned;
}

// A picture that is not shown still gets a fill, with empty text, so its placeholder is not
// missing from the list. Preferred size and floor are both 12, so a cell holding nothing else
// stays at 12.
PlannedFill picture_fill(std::string placeholder, bool shown, const std::filesystem::path& picture,
                         StampBox box) {
    PlannedFill planned = text_fill(std::move(placeholder), "", 12, 12, ParagraphAlignment::center);
    if (shown) {
        planned.fill.picture = picture;
        planned.fill.picture_width_in = box.width_in;
        planned.fill.picture_height_in = box.height_in;
    }
    return planned;
}

void add_date(std::vector<PlannedFill>& fills, const ReceiptContent& content) {
    // A hidden date changes only the text: the three fills are still planned and sized, with
    // blanks to write on in place of the numbers.
    const auto part = [&](int value) {
        return content.show_date ? std::to_string(value) : std::string(kBlankDatePart);
    };
    // The year is counted from 1912 as year 1, so 2025 becomes 114. The lower bound in
    // read_receipt_content keeps the result at 1 or more.
    const int roc_year = static_cast<int>(content.date.year()) - 1911;
    const auto right = ParagraphAlignment::right;
    fills.push_back(text_fill("{{年}}", part(roc_year), 12, 8, right));
    fills.push_back(
        text_fill("{{月}}", part(static_cast<int>(unsigned(content.date.month()))), 12, 8, right));
    fills.push_back(
        text_fill("{{日}}", part(static_cast<int>(unsigned(content.date.day()))), 12, 8, right));
}

void add_items(std::vector<PlannedFill>& fills, const ReceiptContent& content) {
    for (std::size_t line = 0; line < kItemLines; ++line) {
        const std::string n = std::to_string(line + 1);
        std::string name, quantity, price, amount;
        if (line < content.items.size()) {
            const ReceiptItem& item = content.items[line];
            name = document_text(item.name, kMaxItemName);
            // A line with a name only (no quantity, no price) is a note: no figures.
            if (item.quantity != 0 || item.unit_price != 0) {
                quantity = grouped_digits(item.quantity);
                price = grouped_digits(item.unit_price);
                amount = grouped_digits(item.amount);
            }
        }
        const auto right = ParagraphAlignment::right;
        const std::string of_line = " of line " + n;
        fills.push_back(text_fill("{{品名" + n + "}}", name, 11, 7, ParagraphAlignment::left));
        fills.push_back(text_fill("{{數量" + n + "}}", quantity, 11, kFigureFloorPt, right,
                                  "the quantity" + of_line));
        fills.push_back(text_fill("{{單價" + n + "}}", price, 11, kFigureFloorPt, right,
                                  "the unit price" + of_line));
        fills.push_back(text_fill("{{金額" + n + "}}", amount, 11, kFigureFloorPt, right,
                                  "the amount" + of_line));
    }
}

void add_seller(std::vector<PlannedFill>& fills, const SellerDetails& seller) {
    // The pointers refer to the caller's `seller` and are used up before this function returns.
    const std::vector<std::pair<const char*, const std::string*>> lines = {
        {"{{賣方名稱}}", &seller.name},
        {"{{賣方統一編號}}", &seller.uniform_number},
        {"{{賣方地址}}", &seller.address},
        {"{{賣方電話}}", &seller.phone}};
    for (const auto& [placeholder, text] : lines) {
        // These texts come from the settings and have not passed through read_receipt_content,
        // which cleans the buyer's and the items' texts, so they are cleaned here.
        fills.push_back(text_fill(placeholder, document_text(clean_text(*text), kMaxSellerLine),
                                  10.5, 7, ParagraphAlignment::left));
    }
}

// `line` with every placeholder of `fills` in it replaced by its fill's text.
std::string filled_line(std::string line, const std::vector<const PlannedFill*>& fills) {
    for (const PlannedFill* planned : fills) {
        const std::string& placeholder = planned->fill.placeholder;
        // The search goes on behind the inserted text. A text that holds its own placeholder is
        // therefore not replaced over and over, and the loop ends.
        for (std::size_t at = line.find(placeholder); at != std::string::npos;
             at = line.find(placeholder, at + planned->fill.text.size())) {
            line.replace(at, placeholder.size(), planned->fill.text);
        }
    }
    return line;
}

std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f pt", value);
    return text;
}

// Sizes the fills standing in `cell` (see the header); a fill standing in several cells takes
// the smallest size any of them needs (`sized` says which were sized already).
void size_for_cell(const TemplateCell& cell, std::vector<PlannedFill>& fills,
                   std::vector<bool>& sized) {
    // The pointers serve for reading and the indexes for writing the sizes back and finding the
    // entry in `sized`. Both rely on `fills` not growing during the call.
    std::vector<const PlannedFill*> in_cell;
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const bool stands_here =
            std::any_of(cell.lines.begin(), cell.lines.end(), [&](const std::string& line) {
                return line.find(fills[i].fill.placeholder) != std::string::npos;
            });
        if (stands_here) {
            in_cell.push_back(&fills[i]);
            indexes.push_back(i);
        }
    }
    if (in_cell.empty()) {
        return;
    }
    // Widths are in ems, multiples of the font size, so one measurement serves for every size.
    // Lines are measured one by one with their fills put in, fixed words of the template included,
    // and the widest decides.
    double ems = 0;
    std::string widest;
    for (const std::string& line : cell.lines) {
        std::string filled = filled_line(line, in_cell);
        const double line_ems = text_width_ems(decode_utf8(filled));
        if (line_ems > ems) {
            ems = line_ems;
            widest = std::move(filled);
        }
    }
    double preferred = in_cell.front()->fill.font_size_pt;
    double smallest = 0;
    const PlannedFill* figure = nullptr;
    for (const PlannedFill* planned : in_cell) {
        // In a later cell this is the size already reduced by an earlier one, so a fill shrunk to
        // 8.5 also holds its new neighbours to 8.5 or less.
        preferred = std::min(preferred, planned->fill.font_size_pt);
        smallest = std::max(smallest, planned->smallest);
        // When a cell holds several figures, the last one with a text is the one named in the
        // error. An empty figure cannot cause one.
        if (!planned->figure.empty() && !planned->fill.text.empty()) {
            figure = planned;
        }
    }
    // std::clamp needs its lower bound not to exceed the upper one. A floor of 12 beside a
    // neighbour that prefers 10.5 comes down to 10.5.
    smallest = std::min(smallest, preferred);
    double size = preferred;
    if (ems > 0) {
        // Rounded down to half points so that the line still fits: 60 pt for 7 ems is 8.57, which
        // becomes 8.5 and takes 59.5 pt. A cell whose lines have no width skips this and keeps the
        // preferred size.
        size = std::clamp(std::floor(cell.width_pt / ems * 2) / 2, smallest, preferred);
    }
    // Tested at the floor, the last size that could help: 10 ems at a floor of 7 need 70 pt and
    // fail in a cell of 60. Without a figure in the cell the text is left to wrap.
    if (figure != nullptr && ems * smallest > cell.width_pt) {
        throw UnprintableAmount(figure->figure + ", \"" + widest +
                                "\", does not fit on one line of its cell (" +
                                points(cell.width_pt) + " wide) even at " + points(smallest) +
                                "; the receipt would not be readable");
    }
    for (const std::size_t i : indexes) {
        TemplateFill& fill = fills[i].fill;
        // The first cell sets the size, and later ones can only lower it: 10 in one cell and 8.5
        // in another gives 8.5 in both.
        fill.font_size_pt = sized[i] ? std::min(fill.font_size_pt, size) : size;
        sized[i] = true;
    }
}

}  // namespace

// An amount that capital_amount_text has no words for stops the receipt instead of leaving the
// line blank; the message gives the total in digits.
std::string capital_total_text(const mpz_class& total) {
    const std::optional<std::string> words = capital_amount_text(total);
    if (!words) {
        throw UnprintableAmount("the total, " + grouped_digits(total) +
                                ", has too many digits to be written in capital numerals");
    }
    return "新臺幣" + *words;
}

std::vector<TemplateFill> receipt_fills(const ReceiptContent& content,
                                        const ReceiptSettings& settings, const std::string& number,
                                        const std::vector<TemplateCell>& cells) {
    const auto left = ParagraphAlignment::left;
    std::vector<PlannedFill> planned;
    planned.push_back(
        text_fill("{{買受人}}", document_text(content.buyer, kMaxBuyer), 12, 8, left));
    planned.push_back(text_fill("{{買受人統一編號}}",
                                document_text(content.buyer_number, kMaxBuyerNumber), 12, 8, left));
    add_date(planned, content);
    add_items(planned, content);
    planned.push_back(text_fill("{{合計}}", grouped_digits(content.total), 12, kFigureFloorPt,
                                ParagraphAlignment::right, "the total"));
    // The words are made while planning, so a total too long for them throws even when no cell
    // holds this placeholder.
    planned.push_back(text_fill("{{大寫金額}}", capital_total_text(content.total), 12,
                                kCapitalFloorPt, left, "the total in capital numerals"));
    planned.push_back(text_fill("{{收據號碼}}", number, 12, 8, left));
    add_seller(planned, settings.seller);
    planned.push_back(picture_fill("{{免用統一發票章}}", content.show_exempt_stamp,
                                   settings.exempt_stamp_picture, kExemptStampBox));
    planned.push_back(picture_fill("{{負責人章}}", content.show_owner_seal,
                                   settings.owner_seal_picture, kOwnerSealBox));

    // Runs parallel to `planned` by index, so every fill must be planned before this point.
    std::vector<bool> sized(planned.size(), false);
    // A fill found in none of the cells is never sized and keeps its preferred size.
    for (const TemplateCell& cell : cells) {
        size_for_cell(cell, planned, sized);
    }
    std::vector<TemplateFill> fills;
    fills.reserve(planned.size());
    for (PlannedFill& fill : planned) {
        fills.push_back(std::move(fill.fill));
    }
    return fills;
}

}  // namespace kestrune::receipt
