/*
 * Splits the text of a records file into merge records, as JSON lines or as CSV. A fault inside
 * one record is stored in that record and reading goes on after it, while a faulty CSV header
 * throws, because no later record can be matched to placeholders without it. CsvReader holds the
 * read position and line count that its methods share, and read_csv takes the header from it first
 * and then the records until it returns nothing.
 */
#include "Docweave/merge_records.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "Docweave/package/error.h"

namespace docweave {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_byte_order_mark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

bool is_blank(std::string_view line) {
    return std::ranges::all_of(line, [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

std::vector<MergeRecord> read_json_lines(std::string_view text) {
    std::vector<MergeRecord> records;
    std::size_t number = 0;
    while (!text.empty()) {
        // Counted before the blank test, so blank lines use up numbers too.
        ++number;
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        // A last line without LF takes all the remaining text, which ends the loop. A text that
        // ends in LF gives no extra line after it.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (is_blank(line)) {
            continue;
        }
        MergeRecord record;
        record.number = number;
        record.line = number;
        // Only a DocweaveError becomes the record's error; another exception ends the whole read.
        try {
            record.queue = parse_queue(line);
        } catch (const DocweaveError& error) {
            record.error = "line " + std::to_string(number) + ": " + error.what();
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Reads CSV records one by one, keeping count of lines for the messages.
class CsvReader {
  public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // When `error` is set, `fields` holds just the fields finished before the fault.
    struct Record {
        std::size_t line = 0;  // where it starts
        std::vector<std::string> fields;
        std::string error;
    };

    // The next record that is not an empty line; nullopt at the end of the text.
    std::optional<Record> next() {
        // Only a line with no characters at all is skipped here. A line of spaces is read as a
        // record with one field.
        while (at_ < text_.size()) {
            if (take_line_end()) {
                continue;  // an empty line
            }
            return read_record();
        }
        return std::nullopt;
    }

  private:
    // Takes a CRLF or LF at the read position; false when there is none.
    bool take_line_end() {
        // Callers make sure that at_ is inside the text, because the next test reads text_[at_]. A
        // CR without an LF is no line end and stays in the field.
        if (text_.substr(at_).starts_with("\r\n")) {
            at_ += 2;
        } else if (text_[at_] == '\n') {
            at_ += 1;
        } else {
            return false;
        }
        ++line_;
        return true;
    }

    bool at_record_end() const {
        // The end of the text is tested first, so text_[at_] is not read past it.
        return at_ == text_.size() || text_[at_] == '\n' || text_.substr(at_).starts_with("\r\n");
    }

    // Skips to the end of the current line (after a fault) and past it.
    void skip_line() {
        // take_line_end moves past the line end before it returns true, so the next record starts
        // on the following line. Quotes have no meaning while skipping.
        while (at_ < text_.size() && !take_line_end()) {
            ++at_;
        }
    }

    // Reads one field per pass and goes round again only after a comma. So "a," gives two fields,
    // the second one empty.
    Record read_record() {
        Record record;
        record.line = line_;
        for (;;) {
            std::string field;
            // A quote opens a quoted field only as its first character; in a"b it is plain text.
            if (at_ < text_.size() && text_[at_] == '"') {
                // Remembered because line breaks inside the quotes move line_ on before the
                // missing end is noticed.
                const std::size_t opened = line_;
                ++at_;
                for (;;) {
                    if (at_ == text_.size()) {
                        record.error = "the quote opened on line " + std::to_string(opened) +
                                       " is never closed";
                        // All the text has been used up by now, so the following call of next()
                        // returns nullopt.
                        return record;
                    }
                    const char c = text_[at_++];
                    // at_ is already past c here, so this looks at the character after the quote.
                    // The input "a""b" gives a"b: the doubled quote adds one quote, and the last
                    // one closes the field.
                    if (c == '"' && at_ < text_.size() && text_[at_] == '"') {
                        field += '"';
                        ++at_;
                    } else if (c == '"') {
                        break;
                    } else {
                        // Adds 1 for an LF and 0 otherwise. A CRLF inside quotes counts once and
                        // stays in the field unchanged.
                        line_ += c == '\n';
                        field += c;
                    }
                }
                // at_record_end comes first, so text_[at_] is read only inside the text.
                if (!at_record_end() && text_[at_] != ',') {
                    record.error = "line " + std::to_string(line_) + ": text after the closing " +
                                   "quote of field " + std::to_string(record.fields.size() + 1) +
                                   " (a quote inside a quoted field is written twice: \"\")";
                    skip_line();
                    return record;
                }
            } else {
                while (!at_record_end() && text_[at_] != ',') {
                    field += text_[at_++];
                }
            }
            record.fields.push_back(std::move(field));
            if (at_record_end()) {
                // take_line_end needs a character to look at, and the last record may end with the
                // text.
                if (at_ < text_.size()) {
                    take_line_end();
                }
                return record;
            }
            ++at_;  // the comma
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

std::vector<MergeRecord> read_csv(std::string_view text) {
    CsvReader reader(text);
    const auto header = reader.next();
    if (!header) {
        throw DocweaveError("the CSV records have no header line naming the placeholders");
    }
    if (!header->error.empty()) {
        throw DocweaveError("the CSV header: " + header->error);
    }
    const auto& names = header->fields;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) {
            throw DocweaveError("the CSV header's column " + std::to_string(i + 1) +
                                " is empty: each column names a placeholder");
        }
        // Searches only the names before column i, so a name does not match itself. In "a,b,a" the
        // third column finds the first and throws. Names are compared exactly, with case.
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
            names.begin() + static_cast<std::ptrdiff_t>(i)) {
            throw DocweaveError("the CSV header names \"" + names[i] + "\" twice");
        }
    }
    std::vector<MergeRecord> records;
    while (auto read = reader.next()) {
        MergeRecord record;
        // Unreadable records are added to the list as well, so they use up a number and later
        // records keep theirs.
        record.number = records.size() + 1;
        record.line = read->line;
        // Tested before the field count, since a record broken off halfway would otherwise be
        // reported as having too few fields.
        if (!read->error.empty()) {
            record.error = read->error;
        } else if (read->fields.size() != names.size()) {
            record.error = "line " + std::to_string(read->line) + ": " +
                           std::to_string(read->fields.size()) + " fields, but the header names " +
                           std::to_string(names.size());
        } else {
            // The counts are equal here, so names[i] and fields[i] belong together. Names are
            // copied because each record needs them; values are moved.
            for (std::size_t i = 0; i < names.size(); ++i) {
                record.queue.replacements.push_back({names[i], std::move(read->fields[i]), {}});
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
    // The size test has to come first: with a shorter text the subtraction below would point
    // before its start.
    return text.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      text.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

RecordFormat record_format_of(std::string_view file_name) {
    if (ends_with_ignoring_case(file_name, ".jsonl")) {
        return RecordFormat::json_lines;
    }
    if (ends_with_ignoring_case(file_name, ".csv")) {
        return RecordFormat::csv;
    }
    throw DocweaveError("the records file " + std::string(file_name) +
                        " must end in .jsonl (one JSON queue per line) or .csv (a header naming "
                        "the placeholders)");
}

std::vector<MergeRecord> read_merge_records(std::string_view text, RecordFormat format) {
    // Left in place, the mark would become part of the first CSV column's name or of the first
    // JSON line.
    text = without_byte_order_mark(text);
    return format == RecordFormat::csv ? read_csv(text) : read_json_lines(text);
}

}  // namespace docweave
