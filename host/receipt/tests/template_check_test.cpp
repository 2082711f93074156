// Which of the program's placeholders a template lacks: the shipped template, one with a
// placeholder taken out of its cell, one with it moved into a body paragraph, and files that are
// no Word document.
#include "host/receipt/template_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/docweave.h"
#include "common/testing/test_support.h"
#include "host/receipt/tests/template_fixture.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::ElementsAre;

TEST(TemplateCheck, PlaceholdersAreEveryOneAReceiptFills) {
    const std::vector<std::string> placeholders = receipt_placeholders();
    // The terms add up to 42. The 28 fits four placeholders on each of seven item lines, and a
    // change to the set of placeholders has to be matched here.
    EXPECT_EQ(placeholders.size(), 2u + 3u + 28u + 2u + 1u + 4u + 2u);
    EXPECT_NE(std::find(placeholders.begin(), placeholders.end(), "{{收據號碼}}"),
              placeholders.end());
    // The first and last entries pin the ends of the order in which the list is given.
    EXPECT_EQ(placeholders.front(), "{{買受人}}");
    EXPECT_NE(std::find(placeholders.begin(), placeholders.end(), "{{金額7}}"), placeholders.end());
    EXPECT_EQ(placeholders.back(), "{{負責人章}}");
}

TEST(TemplateCheck, TheShippedTemplateLacksNothing) {
    // ElementsAre() without arguments matches only an empty list, and a failure prints the
    // placeholders that were found missing.
    EXPECT_THAT(missing_placeholders(testing::shipped_template()), ElementsAre());
}

TEST(TemplateCheck, ListsWhatATemplateLacksInFillingOrder) {
    ScratchFolder folder;
    // The two are removed in the opposite order to the one expected below, so the result cannot
    // simply echo this list.
    testing::save_without(testing::shipped_template(), {"{{負責人章}}", "{{賣方電話}}"},
                          folder / "mine.docx");
    EXPECT_THAT(missing_placeholders(folder / "mine.docx"),
                ElementsAre("{{賣方電話}}", "{{負責人章}}"));
}

// A template made before the number was printed lacks only an optional placeholder.
TEST(TemplateCheck, TheReceiptNumberIsListedAsOptional) {
    ScratchFolder folder;
    testing::save_without(testing::shipped_template(), {"{{收據號碼}}"}, folder / "old.docx");
    const std::vector<std::string> missing = missing_placeholders(folder / "old.docx");
    EXPECT_THAT(missing, ElementsAre("{{收據號碼}}"));
    EXPECT_TRUE(is_optional_placeholder(missing[0]));
    EXPECT_FALSE(is_optional_placeholder("{{合計}}"));
}

TEST(TemplateCheck, APlaceholderInABodyParagraphCounts) {
    ScratchFolder folder;
    // The phone placeholder leaves its table cell and comes back in a new paragraph at the end of
    // the body, so the check has to look outside tables to find it.
    testing::save_without(testing::shipped_template(), {"{{賣方電話}}"}, folder / "moved.docx",
                          /*into_body=*/true);
    EXPECT_THAT(missing_placeholders(folder / "moved.docx"), ElementsAre());
}

TEST(TemplateCheck, AFileThatIsNoWordDocumentIsRefusedByName) {
    ScratchFolder folder;
    kestrune::testing::write_file(folder / "筆記.docx", "just text");
    // Only the first file was written; the second path does not exist. Both must fail with the
    // same error type and give the file's name in the message.
    for (const fs::path& file : {folder / "筆記.docx", folder / "沒有.docx"}) {
        try {
            missing_placeholders(file);
            // ADD_FAILURE does not leave the test, so the second file is still tried when the
            // first is wrongly accepted.
            ADD_FAILURE() << "no error for " << file;
        } catch (const docweave::DocweaveError& error) {
            EXPECT_NE(std::string(error.what()).find(file.filename().string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace kestrune::receipt
