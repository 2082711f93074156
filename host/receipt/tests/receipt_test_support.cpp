/*
 * Implements the helpers that let tests look into finished receipts: the text and geometry of the
 * PDF, the XML of the .docx and the contents of the receipt folder. The PDF functions run the
 * Poppler command-line tools and pick words or lines out of their output with regular expressions,
 * so they depend on the exact form in which those tools write their elements. Word boxes and rules
 * come out in the same page coordinates, so a test can compare a word's edges with a cell's
 * borders.
 */
#include "host/receipt/tests/receipt_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "Docweave/package/package.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt::testing {

namespace fs = std::filesystem;

// KESTRUNE_SOURCE_DIR must be defined as a string literal when this is compiled.
fs::path resource_folder() {
    return fs::path(KESTRUNE_SOURCE_DIR) / "host" / "resources";
}

ReceiptSettings settings_for(const fs::path& output_folder) {
    ReceiptSettings settings = default_settings(resource_folder());
    settings.output_folder = output_folder;
    return settings;
}

std::string pdf_text(const fs::path& pdf) {
    std::string text = kestrune::testing::pdf_text(pdf, 0, /*layout=*/true);
    // The cast is needed because isspace is undefined for negative values, and the bytes of UTF-8
    // text are negative where char is signed.
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    // Ideographic spaces are white space too.
    for (std::size_t at; (at = text.find("\u3000")) != std::string::npos;) {
        // U+3000 takes three bytes in UTF-8.
        text.erase(at, 3);
    }
    return text;
}

std::vector<PdfWord> pdf_words(const fs::path& pdf) {
    const std::string xhtml = kestrune::testing::output_of(
        {"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
    // Static, so the expression is compiled once. The text is the fifth group because the element
    // carries its four coordinates first; it is kept as the XHTML spells it, with entities such as
    // &amp; not decoded.
    static const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" )re"
                                 R"re(xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()),
                         std::stod(m[3].str()), std::stod(m[4].str())});
    }
    return words;
}

std::vector<VerticalRule> vertical_rules(const fs::path& pdf) {
    // The folder and the SVG in it are deleted on return, so the file is read into a string first.
    kestrune::testing::ScratchFolder temp;
    const fs::path svg = temp / "page.svg";
    kestrune::testing::output_of(
        {"pdftocairo", "-svg", "-f", "1", "-l", "1", pdf.string(), svg.string()});
    const std::string text = kestrune::testing::read_file(svg);
    // A stroked straight line: <path style="fill:none;stroke-width:..." d="M x y L x y "
    // transform="matrix(a,b,c,d,e,f)"/>, page point = (a x + c y + e, b x + d y + f).
    static const std::regex line(
        R"re(<path style="fill:none;stroke-width[^"]*" d="M ([-\d.e]+) ([-\d.e]+) L )re"
        R"re(([-\d.e]+) ([-\d.e]+) " transform="matrix\(([^)]*)\)"/>)re");
    std::vector<VerticalRule> rules;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        double t[6];
        std::istringstream matrix(m[5].str());
        // Reads the six numbers a to f, skipping the comma after each. The skip after the last one
        // finds the end of the text, which no longer matters.
        for (double& value : t) {
            matrix >> value;
            matrix.ignore(1, ',');
        }
        const auto page_x = [&](double x, double y) { return t[0] * x + t[2] * y + t[4]; };
        const auto page_y = [&](double x, double y) { return t[1] * x + t[3] * y + t[5]; };
        const double x1 = std::stod(m[1].str()), y1 = std::stod(m[2].str());
        const double x2 = std::stod(m[3].str()), y2 = std::stod(m[4].str());
        const double ax = page_x(x1, y1), bx = page_x(x2, y2);
        // Keeps lines whose ends share an x after the transform. A line from (0, 0) to (0, 100)
        // under matrix(1,0,0,-1,50,800) has both ends at x = 50 and y = 800 and 700, so the rule
        // is {50, 700, 800}. The negative d turns the line upside down, hence the min and max.
        if (std::abs(ax - bx) < 0.01) {
            const double ay = page_y(x1, y1), by = page_y(x2, y2);
            rules.push_back({ax, std::min(ay, by), std::max(ay, by)});
        }
    }
    return rules;
}

std::string document_xml(const fs::path& docx) {
    return docweave::Package::open(docx).read_part("word/document.xml");
}

// Counts without overlap, since the search goes on after each match: "aa" occurs once in "aaa".
// The needle must not be empty, or the search would never advance.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// A missing journal gives an empty list, while a line that is not valid JSON makes parse throw and
// so fails the test.
std::vector<nlohmann::json> journal_lines(const fs::path& folder) {
    std::ifstream in(folder / Journal::kFileName);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

std::vector<std::string> receipt_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list and no exception. Temporary files
    // are left out because their extension is ".tmp", whatever stands before it.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".docx" || extension == ".pdf") {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified, so the names are sorted to be comparable with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrune::receipt::testing
