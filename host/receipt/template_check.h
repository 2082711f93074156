// Whether a Word template can carry a receipt: which of the program's placeholders it lacks, read
// the way filling reads a template (Docweave's execute_set over its default scope, the body):
// the accepted text of each paragraph, and the text of each cell of the body's own tables. A
// placeholder that stands anywhere else (a header, a nested table) is not filled, so it counts
// as lacking.
//
// Some placeholders are optional (optional_placeholders): a template without them makes complete
// receipts, which only lack that line ({{收據號碼}}, the receipt's number: templates made before
// it was printed still work). A template lacking one is told so, marked as optional.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::receipt {

// Every placeholder a receipt fills (receipt_fills.h), once each, in the order of filling;
// the optional ones included.
std::vector<std::string> receipt_placeholders();

// Whether `placeholder` is one a template may leave out: "{{收據號碼}}".
bool is_optional_placeholder(std::string_view placeholder);

// The receipt placeholders `docx` lacks, in the order of receipt_placeholders(), optional ones
// included (is_optional_placeholder tells them); empty when it holds them all. Throws
// docweave::DocweaveError naming the file when it cannot be opened as a Word document.
std::vector<std::string> missing_placeholders(const std::filesystem::path& docx);

}  // namespace kestrune::receipt
