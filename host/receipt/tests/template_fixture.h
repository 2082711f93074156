// Templates made from the shipped one for tests: placeholders taken out of their table cells.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Docweave/docweave.h"

namespace kestrune::receipt::testing {

// host/resources/收據範本.docx in the source tree.
inline std::filesystem::path shipped_template() {
    return std::filesystem::path(KESTRUNE_SOURCE_DIR) / "host/resources/收據範本.docx";
}

// Saves `docx` to `out` with each of `placeholders` removed from every table cell that holds it
// (the rest of the cell's text stays); with `into_body`, also appends a body paragraph holding
// them.
inline void save_without(const std::filesystem::path& docx,
                         const std::vector<std::string>& placeholders,
                         const std::filesystem::path& out, bool into_body = false) {
    auto document = docweave::wordml::WordDocument::open(docx);
    for (auto& table : document.body().tables()) {
        for (auto& row : table.rows()) {
            for (auto& cell : row.cells()) {
                std::string text = cell.text();
                bool changed = false;
                for (const std::string& placeholder : placeholders) {
                    for (auto at = text.find(placeholder); at != std::string::npos;
                         at = text.find(placeholder)) {
                        text.erase(at, placeholder.size());
                        changed = true;
                    }
                }
                if (changed) {
                    cell.set_text(text);
                }
            }
        }
    }
    if (into_body) {
        std::string text;
        for (const std::string& placeholder : placeholders) {
            text += placeholder;
        }
        document.body().add_paragraph().set_text(text);
    }
    document.save(out);
}

}  // namespace kestrune::receipt::testing
