/*
 * Helpers that prepare settings for receipt tests and read back what a run produced: PDF text,
 * document XML, journal entries and file names.
 */
#include "host/tests/receipt_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "Docweave/package/package.h"
#include "host/journal.h"

namespace kestrune::receipt::testing {

namespace fs = std::filesystem;

fs::path resource_folder() {
    return fs::path(KESTRUNE_SOURCE_DIR) / "host" / "resources";
}

ReceiptSettings settings_for(const fs::path& output_folder) {
    ReceiptSettings settings = default_settings(resource_folder());
    settings.output_folder = output_folder;
    return settings;
}

// Takes out white space so that a match does not depend on how the layout spaces or wraps the
// text; expected strings must therefore contain no blanks.
std::string pdf_text(const fs::path& pdf) {
    std::string text = kestrune::testing::pdf_text(pdf, 0, /*layout=*/true);
    // The cast is needed because isspace is undefined for negative values, which UTF-8 bytes can
    // be as plain char.
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    // Ideographic spaces are white space too.
    for (std::size_t at; (at = text.find("\u3000")) != std::string::npos;) {
        text.erase(at, 3);
    }
    return text;
}

std::string document_xml(const fs::path& docx) {
    return docweave::Package::open(docx).read_part("word/document.xml");
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The needle must not be empty, or
// the search would never advance.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// A missing journal gives an empty list; a line that is not valid JSON throws.
std::vector<nlohmann::json> journal_lines(const fs::path& folder) {
    std::ifstream in(folder / Journal::kFileName);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// A missing folder gives an empty list, not an exception. Names are sorted because directory order
// is unspecified.
std::vector<std::string> receipt_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".docx" || extension == ".pdf") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrune::receipt::testing
