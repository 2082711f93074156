// What repeating a table row per record costs: an invoice whose one item row is repeated for
// 1,000 records (Document::repeat_row) against the same fill of a template that already has the
// 1,000 item rows, each with placeholders of its own queued with set. Both open the template,
// run execute_set and save; whole-program timings, medians of several rounds; the ratio is
// printed (the goal: repeat at most 1.3x the fill of the ready rows).
// Usage: bench_docweave_repeat [records] [rounds]
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Docweave/docweave.h"
#include "median_time.h"

namespace {

using kestrune::bench::median_ms;

// The text is inserted without escaping, so it must not contain XML special characters.
std::string cell(const std::string& text) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:rFonts "
           "w:eastAsia=\"標楷體\"/></w:rPr><w:t>" +
           text + "</w:t></w:r></w:p></w:tc>";
}

// The suffix goes inside the brackets, so "7" gives 【品名7】. These names have to match the ones main
// queues, or the cells stay unfilled.
std::string item_row(const std::string& suffix) {
    return "<w:tr><w:trPr><w:cantSplit/></w:trPr>" + cell("【品名" + suffix + "】") +
           cell("【數量" + suffix + "】") + cell("【單價" + suffix + "】") + "</w:tr>";
}

// An invoice with `rows` item rows: "" as the suffix of a single row's placeholders, the row's
// number otherwise.
void write_invoice(const std::filesystem::path& file, int rows) {
    std::string body =
        "<w:p><w:r><w:t>發票【日期】</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW "
        "w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
        "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr><w:trPr><w:tblHeader/></w:trPr>" +
        cell("品名") + cell("數量") + cell("單價") + "</w:tr>";
    // The heading cells above have no brackets and are plain text; only the item rows, the date
    // and the total hold placeholders.
    for (int i = 0; i < rows; ++i) {
        body += item_row(rows == 1 ? "" : std::to_string(i));
    }
    // The empty paragraph after the table is needed, because Word expects a paragraph after a
    // table that ends the body.
    body += "<w:tr>" + cell("合計") + cell("") + cell("【合計】") + "</w:tr></w:tbl><w:p/>";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document."
        "main+xml\"/></Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://"
        "schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        throw std::runtime_error("cannot write " + file.string());
    }
    // The pairs hold pointers to the strings, so no text is copied. The strings must live until
    // zip_close, which is when libzip reads them.
    for (const auto& [name, text] :
         {std::pair{"[Content_Types].xml", &types}, std::pair{"_rels/.rels", &rels},
          std::pair{"word/document.xml", &document}}) {
        zip_source_t* source = zip_source_buffer(zip, text->data(), text->size(), 0);
        zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    }
    // The parts are compressed and written here, so errors in writing appear only now.
    if (zip_close(zip) != 0) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// One complete use of the library, from a new Document to the saved file, so nothing is reused
// between timed rounds. The date and the total are the same for both ways; the callback adds what
// differs.
void fill(const std::filesystem::path& input, const std::filesystem::path& output,
          const std::function<void(docweave::Docweave::Document&)>& queue) {
    docweave::Docweave::Document document;
    document.set_word_version_path("invoice", input.string());
    document.run_version("invoice", output.parent_path().string() + "/");
    document.set("【日期】", "2025年1月4日");
    document.set("【合計】", "123456");
    // Has to run before execute_set, so that its replacements belong to the same pass as the two
    // above.
    queue(document);
    document.execute_set();
    document.doc->save(output);
}

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const auto folder = std::filesystem::temp_directory_path() / "bench_docweave_repeat";
    std::filesystem::create_directories(folder);
    write_invoice(folder / "one-row.docx", 1);
    write_invoice(folder / "ready-rows.docx", records);

    // Joins the text and the number: value("茶", 7) is "茶7".
    const auto value = [](const char* what, int i) { return what + std::to_string(i); };
    // The templates are written before the timing starts, so only the fill is measured. Building
    // the names and values is part of it, in both ways.
    const double ready = median_ms(rounds, [&] {
        fill(folder / "ready-rows.docx", folder / "ready-out.docx", [&](auto& document) {
            // Three set calls per record, so 1,000 records queue 3,000 replacements besides the
            // date and the total. Record 10 gets 茶10, quantity 10 % 9 + 1 = 2 and price 110.
            for (int i = 0; i < records; ++i) {
                const auto n = std::to_string(i);
                document.set("【品名" + n + "】", value("茶", i));
                document.set("【數量" + n + "】", value("", i % 9 + 1));
                document.set("【單價" + n + "】", value("", 100 + i));
            }
        });
    });
    const double repeated = median_ms(rounds, [&] {
        fill(folder / "one-row.docx", folder / "repeat-out.docx", [&](auto& document) {
            std::vector<docweave::RowRecord> rows;
            rows.reserve(static_cast<std::size_t>(records));
            for (int i = 0; i < records; ++i) {
                // The same values as in the ready rows, but under the names without a number,
                // since the template's single row is shared by all records. The formulas must stay
                // alike in both places, or the two ways would no longer do equal work.
                rows.push_back({{"【品名】", value("茶", i)},
                                {"【數量】", value("", i % 9 + 1)},
                                {"【單價】", value("", 100 + i)}});
            }
            // The row is named by a placeholder it contains. The vector is built inside the timed
            // work, as its cost belongs to this way of filling.
            document.repeat_row("【品名】", rows);
        });
    });
    std::printf("%d item rows, median of %d rounds (open, execute_set, save)\n", records, rounds);
    std::printf("  rows already in the template, set per placeholder: %8.1f ms\n", ready);
    std::printf("  one row repeated per record (repeat_row):          %8.1f ms\n", repeated);
    // Above 1 means repeating is slower: 130 ms against 100 ms prints 1.30x. The goal is only
    // printed; the exit code does not depend on it.
    std::printf("  ratio repeat / ready rows: %.2fx (goal: at most 1.3x)\n", repeated / ready);
    std::filesystem::remove_all(folder);
    return 0;
}
