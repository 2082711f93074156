/*
 * Makes the names receipts are stored under and reads them back. To number a receipt it lists the
 * target folder, then lists each other existing folder and reads its journal, takes the highest
 * number found for the day and adds one; the buyer's name, made fit for a file name, follows. One
 * parser, running_number, settles what counts as a numbered name, both when numbering and when
 * recognising files. Nothing is created or reserved here, so two calls with no file or journal
 * line written between them give the same number.
 */
#include "host/receipt/receipt_files.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/utf8.h"
#include "host/receipt/book_folders.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

// Counted in characters, not bytes: 40 characters of three UTF-8 bytes each make a part of 120
// bytes.
constexpr std::size_t kMaxNamePart = 40;
constexpr std::u32string_view kRefused = U"/\\:*?\"<>|";

// What a file name leaves out of a cleaned text (receipt_text.h): line breaks and tabs, and the
// bidirectional overrides and isolates.
bool is_left_out(char32_t c) {
    const bool line_break_or_tab = c == U'\t' || c == U'\n' || c == U'\r';
    const bool bidi_override = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return line_break_or_tab || bidi_override;
}
// Tabs and line breaks are not blanks here: is_left_out drops them without a trace, so "A", tab,
// "B" becomes "AB", not "A B".
bool is_blank(char32_t c) {
    return c == U' ' || c == U'\u3000' || c == U'\u00A0';
}

// A year of up to four digits gives eight characters, 2025-01-04 becoming "20250104". The
// functions that read names back cut off exactly that many.
std::string date_prefix(std::chrono::year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The running number of `file_name` when it is a receipt file of the day `prefix`
// ("<prefix>-<digits>-...", "<prefix>-<digits>.<ext>"), else 0.
unsigned long long running_number(std::string_view file_name, std::string_view prefix) {
    // The length is tested first, so that the character after the prefix exists and at least one
    // more follows it.
    if (file_name.size() <= prefix.size() + 1 || !file_name.starts_with(prefix) ||
        file_name[prefix.size()] != '-') {
        return 0;
    }
    unsigned long long number = 0;
    std::size_t i = prefix.size() + 1;
    const std::size_t start = i;
    // At most 18 digits are taken, which keeps the number below 10^18 and clear of overflow. A
    // 19th digit stops the loop while still on a digit, and the test below then answers 0.
    for (; i < file_name.size() && file_name[i] >= '0' && file_name[i] <= '9' && i - start < 18;
         ++i) {
        number = number * 10 + static_cast<unsigned>(file_name[i] - '0');
    }
    // The digits must end at "-" or ".", so "20250104-003x.pdf" counts as no receipt.
    // "20250104-000.pdf" also gives 0, which callers cannot tell from a name that does not match.
    if (i == start || i == file_name.size() || (file_name[i] != '-' && file_name[i] != '.')) {
        return 0;
    }
    return number;
}

// The highest running number of the day `prefix` among the files in `folder`.
unsigned long long highest_in_files(const fs::path& folder, std::string_view prefix) {
    unsigned long long highest = 0;
    // Entries are not filtered by extension or kind: "20250104-007.tmp" takes the number 7 as a
    // finished receipt does. Subfolders are not entered.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        highest = std::max(highest, running_number(entry.path().filename().string(), prefix));
    }
    return highest;
}

// The highest running number of the day `prefix` among the receipt files the journal of `folder`
// names. Only lines holding the day's digits can name one, so only those are parsed.
unsigned long long highest_in_journal(const fs::path& folder, std::string_view prefix) {
    unsigned long long highest = 0;
    Journal(folder).read_lines([&](std::string_view line, std::size_t) {
        if (line.find(prefix) == std::string_view::npos) {
            return;
        }
        // With exceptions turned off, a line that is not JSON gives a discarded value, which is
        // not an object and so is passed over below.
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object()) {
            return;  // a torn or damaged line; the readers of the journal report it
        }
        for (const char* key : {"docx", "pdf"}) {
            const auto file = entry.find(key);
            if (file != entry.end() && file->is_string()) {
                // The entry may hold a whole path; only its last part is compared with the day.
                const fs::path named(file->get<std::string>());
                highest = std::max(highest, running_number(named.filename().string(), prefix));
            }
        }
    });
    return highest;
}

}  // namespace

// The order matters: characters are dropped or replaced first, then runs of dots are joined, then
// the ends are trimmed, and the cut to length comes last.
std::string file_name_part(std::u32string_view buyer) {
    std::u32string part;
    bool blank_pending = false;
    for (const char32_t c : buyer) {
        if (is_left_out(c)) {
            continue;
        }
        if (is_blank(c)) {
            // A blank is only remembered, and written once a further character arrives. Blanks at
            // the start and end thus vanish and a run becomes one: "  A   B " gives "A B".
            blank_pending = !part.empty();
            continue;
        }
        if (blank_pending) {
            part.push_back(U' ');
            blank_pending = false;
        }
        part.push_back(kRefused.find(c) == std::u32string_view::npos ? c : U'_');
    }
    // Two or more dots in a row become one "_".
    std::u32string safe;
    // "a..b" and "a...b" both become "a_b", while the single dot in "a.b" stays.
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == U'.' && i + 1 < part.size() && part[i + 1] == U'.') {
            while (i + 1 < part.size() && part[i + 1] == U'.') {
                ++i;
            }
            safe.push_back(U'_');
        } else {
            safe.push_back(part[i]);
        }
    }
    const auto trimmed = [](std::u32string& text) {
        while (!text.empty() && (text.back() == U'.' || text.back() == U' ')) {
            text.pop_back();
        }
        std::size_t first = 0;
        while (first < text.size() && (text[first] == U'.' || text[first] == U' ')) {
            ++first;
        }
        text.erase(0, first);
    };
    trimmed(safe);
    // The cut can fall just behind a blank or a dot, which would then end the name, so the ends
    // are trimmed again.
    if (safe.size() > kMaxNamePart) {
        safe.resize(kMaxNamePart);
        trimmed(safe);
    }
    return encode_utf8(safe);
}

ReceiptFiles next_receipt_files(const fs::path& folder, std::chrono::year_month_day date,
                                std::u32string_view buyer,
                                const std::vector<fs::path>& other_folders) {
    const std::string prefix = date_prefix(date);
    unsigned long long highest = highest_in_files(folder, prefix);
    for (const fs::path& other : other_folders) {
        std::error_code error;
        // The target folder is skipped because it was counted above. With an error code,
        // is_directory answers false for a folder that does not exist instead of throwing.
        if (folder_key(other) == folder_key(folder) || !fs::is_directory(other, error)) {
            continue;
        }
        try {
            highest = std::max(
                {highest, highest_in_files(other, prefix), highest_in_journal(other, prefix)});
        } catch (const fs::filesystem_error& failure) {
            // Thrown anew to name the folder that stopped the numbering; the system's error code
            // is kept.
            throw std::system_error(failure.code(), "cannot read the receipt folder " +
                                                        other.string() + " to number a receipt");
        }
    }
    char digits[24];
    // Three digits are a minimum, not a limit: 7 gives "007" and 1000 gives "1000". The 18-digit
    // cap in running_number keeps the sum within the type and the text within the buffer.
    std::snprintf(digits, sizeof digits, "%03llu", highest + 1);
    const std::string number = prefix + "-" + digits;
    const std::string name = file_name_part(buyer);
    // A buyer with nothing left for a name adds no dash either: the base name is then the number
    // alone, "20250104-003".
    return {folder, number + (name.empty() ? "" : "-" + name), number};
}

bool is_receipt_file_name(std::string_view file_name) {
    if (!file_name.ends_with(".docx") && !file_name.ends_with(".pdf")) {
        return false;
    }
    // The day is taken from the name itself, so no calendar check happens here: "20259999-001.pdf"
    // passes, and read_receipt_file_name refuses it later. substr shortens quietly on short names,
    // hence the size test.
    const std::string_view prefix = file_name.substr(0, 8);
    return prefix.size() == 8 &&
           std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           running_number(file_name, prefix) > 0;
}

std::optional<ReceiptFileName> read_receipt_file_name(std::string_view file_name) {
    if (!is_receipt_file_name(file_name)) {
        return std::nullopt;
    }
    const auto digit = [&](std::size_t at) { return file_name[at] - '0'; };
    const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
    const unsigned month = static_cast<unsigned>(digit(4) * 10 + digit(5));
    const unsigned day = static_cast<unsigned>(digit(6) * 10 + digit(7));
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                           std::chrono::day{day}};
    if (!date.ok()) {
        return std::nullopt;
    }
    const std::string_view stem = file_name.substr(0, file_name.rfind('.'));
    // Position 9 lies just behind the date and its dash, so this finds the dash after the number.
    // "20250104-003-A-B" splits at 12 into "20250104-003" and "A-B": dashes in the buyer's name
    // survive.
    const std::size_t buyer_at = stem.find('-', 9);
    if (buyer_at == std::string_view::npos) {
        return ReceiptFileName{date, std::string(stem), ""};
    }
    return ReceiptFileName{date, std::string(stem.substr(0, buyer_at)),
                           std::string(stem.substr(buyer_at + 1))};
}

}  // namespace kestrune::receipt
