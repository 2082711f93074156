/*
 * Builds a fill template in two stages: a plain document is generated beside the target, then
 * opened, given placeholders and saved under the requested name. Body paragraphs are handled first
 * and table cells second, both drawing from one running cycle of placeholders. The counts returned
 * are gathered during those passes, except the unpacked size, which is measured by reopening the
 * saved package.
 */
#include "docweave_fill_make_template.h"

#include "Docweave/docweave.h"
#include "Docweave/package/package.h"
#include "Docweave/wordml/xml_names.h"
#include "docweave_package_make_template.h"

namespace docweave::bench {

namespace {

namespace xml = wordml::xml;

constexpr int kPlaceholders = 100;
constexpr std::size_t kFilledCells = 400;

// Adding 100 and dropping the first digit pads to two digits: 7 becomes "107", then "07". This
// holds for n from 0 to 99.
std::string placeholder(int n) {
    return "【欄位" + std::to_string(100 + n).substr(1) + "】";
}

bool is_body_text(const wordml::Paragraph& paragraph) {
    const auto& names = paragraph.names();
    const auto style =
        xml::child(names, xml::child(names, paragraph.node(), xml::kW, "pPr"), xml::kW, "pStyle");
    return xml::attribute_value(names, style, xml::kW, "val") == "BodyText";
}

// Appends at the end of the paragraph, so the order of calls is the order in the text.
pugi::xml_node revision(pugi::xml_node paragraph, const char* name, std::size_t id) {
    auto element = paragraph.append_child(name);
    element.append_attribute("w:id").set_value(std::to_string(id).c_str());
    element.append_attribute("w:author").set_value("審閱者");
    element.append_attribute("w:date").set_value("2024-05-01T10:00:00Z");
    return element;
}

}  // namespace

std::vector<std::string> fill_placeholders() {
    std::vector<std::string> out;
    for (int i = 0; i < kPlaceholders; ++i) {
        out.push_back(placeholder(i));
    }
    return out;
}

FillTemplate make_fill_template(const std::filesystem::path& file, int pages) {
    const auto plain = std::filesystem::path(file).replace_extension(".plain.docx");
    make_template_docx(plain, pages);
    auto document = wordml::WordDocument::open(plain);
    const auto placeholders = fill_placeholders();
    FillTemplate out;
    out.file = file;
    // The use count doubles as the index, so use 100 starts again at the first placeholder.
    const auto take = [&] { return placeholders[out.placeholder_uses++ % kPlaceholders]; };

    std::size_t body_text = 0;
    for (auto paragraph : document.body().paragraphs()) {
        ++out.body_paragraphs;
        // The counter moves only for body-text paragraphs, because || stops at the first test.
        // Past this line it is one-based: the first such paragraph sees 1.
        if (!is_body_text(paragraph) || body_text++ % 8 >= 5) {
            continue;
        }
        const std::string key = take();
        // Matches at 3, 43, 83 and so on; the revision ids n and n + 1 therefore never collide
        // between paragraphs. Tested first, so 43, which also fits the % 6 case, lands here.
        if (body_text % 40 == 3) {
            revision(paragraph.node(), "w:ins", body_text)
                .append_move(paragraph.add_run("新增之").node());
            revision(paragraph.node(), "w:del", body_text + 1)
                .append_child("w:r")
                .append_child("w:delText")
                .text()
                .set("刪除之文字");
            paragraph.add_run(key);
        } else if (body_text % 6 == 1) {
            // Offsets are UTF-8 bytes and must fall between characters. "【欄位07】" has 14 bytes, cut
            // into 6, 5 and 3: "【欄", "位07" and "】".
            const std::string pieces[] = {key.substr(0, 6), key.substr(6, key.size() - 9),
                                          key.substr(key.size() - 3)};
            const char* fonts[] = {"Arial", "Times New Roman", "標楷體"};
            for (int i = 0; i < 3; ++i) {
                paragraph.add_run(pieces[i]).set_latin_font(fonts[i]);
            }
        } else {
            paragraph.add_run(key);
        }
    }
    std::size_t cell_index = 0;
    for (const auto& table : document.body().tables()) {
        for (const auto& row : table.rows()) {
            for (const auto& cell : row.cells()) {
                out.cell_paragraphs += cell.paragraphs().size();
                // The index advances for every cell, so cells 0, 3, 6 and so on are filled until
                // the cap; later cells still add to the paragraph count above.
                if (cell_index++ % 3 != 0 || out.filled_cells == kFilledCells) {
                    continue;
                }
                ++out.filled_cells;
                cell.paragraphs().at(0).add_run(take());
            }
        }
    }
    document.save(file);
    std::filesystem::remove(plain);

    const auto saved = Package::open(file);
    for (const auto& name : saved.part_names()) {
        out.unpacked_bytes += saved.read_part(name).size();
    }
    return out;
}

}  // namespace docweave::bench
