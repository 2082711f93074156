// Markup of paragraphs and tables for the tests of rows per record and conditions, written
// literally: p("text"), a table tbl({tr({"a", "b"}), ...}), a cell tc("text", "<w:vMerge/>").
#pragma once

#include <string>
#include <vector>

namespace docweave::test {

// A paragraph holding one run with `text`; `properties` is its w:pPr markup, if any.
inline std::string p(const std::string& text, const std::string& properties = "") {
    return "<w:p>" + properties + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}
// A cell holding p(text); `properties` goes into its w:tcPr.
inline std::string tc(const std::string& text, const std::string& properties = "") {
    return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + p(text) +
           "</w:tc>";
}
// A row of cells: each a text (put in tc) or a cell's markup; `properties` goes into w:trPr.
inline std::string tr(const std::vector<std::string>& cells, const std::string& properties = "") {
    std::string out = "<w:tr>" + (properties.empty() ? "" : "<w:trPr>" + properties + "</w:trPr>");
    for (const auto& cell : cells) {
        out += cell.starts_with("<w:tc>") ? cell : tc(cell);
    }
    return out + "</w:tr>";
}
// A table of `columns` grid columns 2000 twips wide.
inline std::string tbl(const std::vector<std::string>& rows, int columns = 2) {
    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int i = 0; i < columns; ++i) {
        out += "<w:gridCol w:w=\"2000\"/>";
    }
    out += "</w:tblGrid>";
    for (const auto& row : rows) {
        out += row;
    }
    return out + "</w:tbl>";
}

// The invoice: a header row repeated on each page (w:tblHeader), the item row "【品名】",
// "【數量】【單位】" (w:cantSplit), the total row "合計", "【合計】".
inline std::string invoice_table() {
    return tbl({tr({"品名", "數量"}, "<w:tblHeader/>"),
                tr({"【品名】", "【數量】【單位】"}, "<w:cantSplit/>"), tr({"合計", "【合計】"})});
}

}  // namespace docweave::test
