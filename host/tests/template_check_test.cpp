// Which of the program's placeholders a template lacks: the shipped template, one with a
// placeholder taken out of its cell, one with it moved into a body paragraph, and files that are
// no Word document.
#include "host/template_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/docweave.h"
#include "common/testing/test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::ElementsAre;

// Taken from the source tree, so these tests judge the very file kept there. They open it but save
// each altered copy into a scratch folder.
const fs::path kShipped = fs::path(KESTRUNE_SOURCE_DIR) / "host/resources/收據範本.docx";

// Rewrites every table cell of `docx` holding `placeholder` without it, saving to `out`.
void take_out(const fs::path& docx, const std::string& placeholder, const fs::path& out,
              bool into_body = false) {
    auto document = docweave::wordml::WordDocument::open(docx);
    for (auto& table : document.body().tables()) {
        for (auto& row : table.rows()) {
            for (auto& cell : row.cells()) {
                std::string text = cell.text();
                // Only the first occurrence in a cell is erased. The rest of the cell's text
                // stays, and a cell without the placeholder is not rewritten.
                if (const auto at = text.find(placeholder); at != std::string::npos) {
                    text.erase(at, placeholder.size());
                    cell.set_text(text);
                }
            }
        }
    }
    if (into_body) {
        document.body().add_paragraph().set_text("電話：" + placeholder);
    }
    document.save(out);
}

TEST(TemplateCheck, PlaceholdersAreEveryOneAReceiptFills) {
    const std::vector<std::string> placeholders = receipt_placeholders();
    // The total is 41, so adding or dropping a placeholder fails here until the sum is changed to
    // match. The checks below pin the first and last entries, since order matters as well as
    // content.
    EXPECT_EQ(placeholders.size(), 2u + 3u + 28u + 2u + 4u + 2u);
    EXPECT_EQ(placeholders.front(), "{{買受人}}");
    EXPECT_NE(std::find(placeholders.begin(), placeholders.end(), "{{金額7}}"), placeholders.end());
    EXPECT_EQ(placeholders.back(), "{{負責人章}}");
}

TEST(TemplateCheck, TheShippedTemplateLacksNothing) {
    EXPECT_THAT(missing_placeholders(kShipped), ElementsAre());
}

TEST(TemplateCheck, ListsWhatATemplateLacksInFillingOrder) {
    ScratchFolder folder;
    // The second call opens what the first one saved, so b.docx lacks both placeholders.
    take_out(kShipped, "{{負責人章}}", folder / "a.docx");
    take_out(folder / "a.docx", "{{賣方電話}}", folder / "b.docx");
    // They were taken out in the opposite order, last one first, so this list cannot simply echo
    // the order of removal.
    EXPECT_THAT(missing_placeholders(folder / "b.docx"),
                ElementsAre("{{賣方電話}}", "{{負責人章}}"));
}

TEST(TemplateCheck, APlaceholderInABodyParagraphCounts) {
    ScratchFolder folder;
    // The cell loses the placeholder and a new paragraph outside the tables gains it, so an empty
    // result shows that body paragraphs are searched too.
    take_out(kShipped, "{{賣方電話}}", folder / "moved.docx", /*into_body=*/true);
    EXPECT_THAT(missing_placeholders(folder / "moved.docx"), ElementsAre());
}

TEST(TemplateCheck, AFileThatIsNoWordDocumentIsRefusedByName) {
    ScratchFolder folder;
    kestrune::testing::write_file(folder / "筆記.docx", "just text");
    // The first file exists but holds plain text; the second is never created. Both must raise
    // DocweaveError, as another exception type would escape the loop and fail the test.
    for (const fs::path& file : {folder / "筆記.docx", folder / "沒有.docx"}) {
        try {
            missing_placeholders(file);
            ADD_FAILURE() << "no error for " << file;
        } catch (const docweave::DocweaveError& error) {
            EXPECT_NE(std::string(error.what()).find(file.filename().string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace kestrune::receipt
