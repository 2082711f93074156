// Real receipts: the shipped template filled by Docweave and converted by a real office.
// Each test makes its receipts with one issuer, so the office starts once per test.
#include "host/receipt/receipt_issuer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "Docweave/wordml/word_document.h"
#include "host/receipt/capital_numerals.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_fills.h"
#include "host/receipt/request_json.h"
#include "host/receipt/tests/receipt_test_support.h"
#include "host/receipt/tests/sample_request.h"
#include "host/receipt/tests/template_fixture.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using channels::ReceiptRequest;
using channels::WholeNumber;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::numbers;
using testing::sample_request;

class ReceiptIssueTest : public ::testing::Test {
  protected:
    ReceiptIssuer issuer_for(ReceiptSettings settings) {
        return ReceiptIssuer(std::move(settings),
                             [this](const std::string& message) { warnings_.push_back(message); });
    }

    kestrune::testing::ScratchFolder temp_;
    fs::path out_ = temp_ / "收據";
    std::vector<std::string> warnings_;
};

// The seller moved to a new folder after two receipts of the day in the old one (one of them only
// received so far): the new folder's first receipt of that day goes on at -003, prints that
// number, and the folder it went to is then a known folder of the settings file.
TEST_F(ReceiptIssueTest, NumbersGoOnAcrossTheSellersFolders) {
    const fs::path old_folder = temp_ / "舊收據";
    const fs::path ini = temp_ / "config/receipt-window.ini";
    fs::create_directories(old_folder);
    kestrune::testing::write_file(old_folder / "20250104-001-山河文具行.pdf", "pdf");
    Journal(old_folder)
        .append({{"id", "20250104T090000-1-1"},
                 {"event", "received"},
                 {"pdf", (old_folder / "20250104-002-海角書局.pdf").string()}});
    ReceiptSettings settings = testing::settings_for(out_);
    settings.known_folders = {old_folder};
    ReceiptIssuer issuer(
        settings, [this](const std::string& m) { warnings_.push_back(m); }, ini);

    const IssuedReceipt issued = issuer.issue(sample_request());
    EXPECT_EQ(issued.number, "20250104-003");
    EXPECT_EQ(issued.pdf, out_ / "20250104-003-王小明.pdf");
    EXPECT_THAT(testing::pdf_text(issued.pdf), HasSubstr("收據號碼20250104-003"));
    EXPECT_EQ(load_settings(ini, temp_.path(), [](const std::string&) {}).known_folders,
              std::vector<fs::path>{out_});
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ReceiptIssueTest, IssuesACompleteReceipt) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    const IssuedReceipt issued = issuer.issue(sample_request());

    EXPECT_EQ(issued.docx, out_ / "20250104-001-王小明.docx");
    EXPECT_EQ(issued.pdf, out_ / "20250104-001-王小明.pdf");
    const std::string text = testing::pdf_text(issued.pdf);
    for (const char* expected :
         {"免用統一發票收據", "王小明", "24536806", "中華民國114年1月4日", "蘋果", "香蕉",
          "西瓜禮盒", "1,200", "2,400", "300", "2,730", "新臺幣貳仟柒佰參拾元整", "範例商行",
          "12345675", "臺北市中正區範例路1號", "收據號碼20250104-001"}) {
        EXPECT_THAT(text, HasSubstr(expected));
    }
    const std::string xml = testing::document_xml(issued.docx);
    EXPECT_EQ(testing::occurrences(xml, "<w:drawing"), 2u);  // both stamps
    EXPECT_THAT(xml, Not(HasSubstr("{{")));
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(issued.number, "20250104-001");
    EXPECT_EQ(issued.buyer, "王小明");
    EXPECT_EQ(issued.total, 2730);

    const std::vector<nlohmann::json> journal = testing::journal_lines(out_);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0]["event"], "received");
    EXPECT_EQ(journal[1]["event"], "issued");
    EXPECT_EQ(journal[0]["id"], journal[1]["id"]);
    EXPECT_EQ(journal[1]["pdf"], issued.pdf.string());
    // The journalled request can be issued again as it stands.
    EXPECT_EQ(parse_request_json(journal[0]["request"].dump()), sample_request());
}

TEST_F(ReceiptIssueTest, DateHiddenStampsOffAndTheSameBuyerTwice) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    ReceiptRequest plain = sample_request();
    plain.set("顯示日期", false);
    plain.set("顯示免用統一發票章", false);
    plain.set("顯示負責人章", false);
    ReceiptRequest seal_only = sample_request();
    seal_only.set("顯示免用統一發票章", false);

    const IssuedReceipt first = issuer.issue(plain);
    const IssuedReceipt second = issuer.issue(seal_only);

    EXPECT_THAT(testing::receipt_files(out_),
                ElementsAre("20250104-001-王小明.docx", "20250104-001-王小明.pdf",
                            "20250104-002-王小明.docx", "20250104-002-王小明.pdf"));
    const std::string hidden = testing::pdf_text(first.pdf);
    EXPECT_THAT(hidden, HasSubstr("中華民國年月日"));
    EXPECT_THAT(hidden, Not(HasSubstr("114")));
    EXPECT_THAT(hidden, HasSubstr("王小明"));
    EXPECT_EQ(testing::occurrences(testing::document_xml(first.docx), "<w:drawing"), 0u);
    EXPECT_EQ(testing::occurrences(testing::document_xml(second.docx), "<w:drawing"), 1u);
    EXPECT_THAT(testing::pdf_text(second.pdf), HasSubstr("中華民國114年1月4日"));
}

TEST_F(ReceiptIssueTest, OverTheLimitAndHostileTextsStillGiveAValidReceipt) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    ReceiptRequest request = sample_request();
    std::string long_buyer = "股份有限公司";
    while (long_buyer.size() < 600) {
        long_buyer += "很長的名字";
    }
    request.set("買受人", std::string("控制\x01字元\x1b") + long_buyer);
    request.set("品名", std::vector<std::string>{"分頁$$$page$$$符號", "備註__remark__符號",
                                                 "大宗貨物", "以下空白"});
    request.set("數量", numbers({"1", "1", "12345678901234567890", "0"}));
    request.set("單件價格", numbers({"5", "5", "1000", "0"}));
    const IssuedReceipt issued = issuer.issue(request);

    // Both files are sound: the document opens again and the PDF has its text.
    EXPECT_NO_THROW(docweave::wordml::WordDocument::open(issued.docx));
    const std::string text = testing::pdf_text(issued.pdf);
    EXPECT_THAT(text, HasSubstr("控制字元股份有限公司"));
    EXPECT_THAT(text, HasSubstr("分頁$$$page$$$符號"));
    EXPECT_THAT(text, HasSubstr("備註__remark__符號"));
    // A total of 23 digits, shrunk to keep to its cell, and in capital numerals.
    EXPECT_THAT(text, HasSubstr("12,345,678,901,234,567,890,010"));
    EXPECT_THAT(text, HasSubstr(capital_total_text(mpz_class("12345678901234567890010"))));
    EXPECT_THAT(issued.pdf.filename().string(), HasSubstr("控制字元股份有限公司"));
    EXPECT_THAT(text, HasSubstr("以下空白"));
}

TEST_F(ReceiptIssueTest, ABadTemplateIsJournalledAndNamedInTheFailure) {
    ReceiptSettings settings = testing::settings_for(out_);
    settings.template_path = temp_ / "不存在的範本.docx";
    ReceiptIssuer issuer = issuer_for(settings);
    try {
        issuer.issue(sample_request());
        ADD_FAILURE() << "a receipt was issued without its template";
    } catch (const ReceiptFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::template_missing);
        EXPECT_THAT(failure.what(), HasSubstr("不存在的範本.docx"));
    }
    const std::vector<nlohmann::json> journal = testing::journal_lines(out_);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0]["event"], "received");
    EXPECT_EQ(journal[1]["event"], "failed");
    EXPECT_THAT(journal[1]["reason"].get<std::string>(), HasSubstr("不存在的範本.docx"));
    EXPECT_TRUE(testing::receipt_files(out_).empty());
}

// The check a reissue makes runs while the folder is held (a second holder could not take it),
// and what it throws reaches the caller as it is, with nothing journalled and no file written.
TEST_F(ReceiptIssueTest, TheCheckWhileHeldRunsUnderTheFolderAndARefusalWritesNothing) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    struct Refused {};
    bool held_by_issuer = false;
    EXPECT_THROW(issuer.issue(sample_request(), "the-original",
                              [&] {
                                  const int other = ::open(Journal(out_).file().c_str(), O_RDONLY);
                                  if (other >= 0) {
                                      held_by_issuer = ::flock(other, LOCK_EX | LOCK_NB) != 0 &&
                                                       errno == EWOULDBLOCK;
                                      ::close(other);
                                  }
                                  throw Refused{};
                              }),
                 Refused);
    EXPECT_TRUE(held_by_issuer);
    EXPECT_TRUE(testing::journal_lines(out_).empty());
    EXPECT_TRUE(testing::receipt_files(out_).empty());
}

TEST_F(ReceiptIssueTest, ATemplateThatIsNoWordFileFailsAndLeavesNoFiles) {
    ReceiptSettings settings = testing::settings_for(out_);
    settings.template_path = temp_ / "範本.docx";
    std::ofstream(settings.template_path) << "this is not a zip";
    ReceiptIssuer issuer = issuer_for(settings);
    EXPECT_THROW(issuer.issue(sample_request()), ReceiptFailure);
    EXPECT_TRUE(testing::receipt_files(out_).empty());
    const std::vector<nlohmann::json> journal = testing::journal_lines(out_);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1]["event"], "failed");
}

// What the engine tells reaches the issuer's warnings, nothing its standard output: a stamp file
// that is no picture leaves the receipt without that stamp, and says why.
TEST_F(ReceiptIssueTest, TheEnginesMessagesAreWarningsNotStandardOutput) {
    ReceiptSettings settings = testing::settings_for(out_);
    settings.owner_seal_picture = temp_ / "負責人章.png";
    std::ofstream(settings.owner_seal_picture) << "this is not a picture";
    ReceiptIssuer issuer = issuer_for(settings);
    ::testing::internal::CaptureStdout();
    const IssuedReceipt issued = issuer.issue(sample_request());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], ::testing::StartsWith("execute_set設定照片錯誤 --> "));
    EXPECT_EQ(testing::occurrences(testing::document_xml(issued.docx), "<w:drawing"), 1u);
}

// A template made before the receipt number was printed still makes complete receipts.
TEST_F(ReceiptIssueTest, ATemplateWithoutTheNumbersPlaceholderStillWorks) {
    ReceiptSettings settings = testing::settings_for(out_);
    settings.template_path = temp_ / "舊範本.docx";
    testing::save_without(testing::shipped_template(), {"{{收據號碼}}"}, settings.template_path);
    ReceiptIssuer issuer = issuer_for(settings);
    const IssuedReceipt issued = issuer.issue(sample_request());
    const std::string text = testing::pdf_text(issued.pdf);
    EXPECT_THAT(text, HasSubstr("新臺幣貳仟柒佰參拾元整"));
    EXPECT_THAT(text, Not(HasSubstr("20250104-001")));
    EXPECT_THAT(testing::document_xml(issued.docx), Not(HasSubstr("{{")));
}

// The figures of a receipt, as printed: each one word on one line, and no cell border drawn
// through it. Prices of 1 to 20 digits (and so line amounts and totals as long), then quantities
// of 1 to 20 digits, seven lines a receipt.
TEST_F(ReceiptIssueTest, FiguresOfOneToTwentyDigitsStayInsideTheirCells) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    for (const bool in_quantity : {false, true}) {
        for (int first = 1; first <= 20; first += 7) {
            ReceiptRequest request = sample_request();
            std::vector<std::string> names, quantities, prices;
            std::vector<std::string> figures;  // what must stand whole inside a cell
            mpz_class total = 0;
            for (int digits = first; digits < first + 7 && digits <= 20; ++digits) {
                const std::string figure(static_cast<std::size_t>(digits), '9');
                names.push_back(std::to_string(digits) + "位");
                quantities.push_back(in_quantity ? figure : "1");
                prices.push_back(in_quantity ? "1" : figure);
                figures.push_back(grouped_digits(mpz_class(figure)));
                total += mpz_class(figure);
            }
            figures.push_back(grouped_digits(total));
            request.set("品名", names);
            std::vector<WholeNumber> q, p;
            for (std::size_t i = 0; i < names.size(); ++i) {
                q.push_back({quantities[i]});
                p.push_back({prices[i]});
            }
            request.set("數量", q);
            request.set("單件價格", p);
            const IssuedReceipt issued = issuer.issue(request);

            const std::vector<testing::PdfWord> words = testing::pdf_words(issued.pdf);
            const std::vector<testing::VerticalRule> rules = testing::vertical_rules(issued.pdf);
            ASSERT_GE(rules.size(), 6u) << "the item table's borders were not found";
            for (const std::string& figure : figures) {
                SCOPED_TRACE(figure);
                int found = 0;
                for (const testing::PdfWord& word : words) {
                    if (word.text != figure) {
                        continue;
                    }
                    ++found;
                    const double middle = (word.y_min + word.y_max) / 2;
                    for (const testing::VerticalRule& rule : rules) {
                        if (rule.y_top < middle && middle < rule.y_bottom) {
                            EXPECT_FALSE(word.x_min < rule.x && rule.x < word.x_max)
                                << "the border at x=" << rule.x << " crosses [" << word.x_min
                                << ", " << word.x_max << "]";
                        }
                    }
                }
                // A price stands as unit price and line amount, a quantity as quantity and line
                // amount; the total once.
                EXPECT_GE(found, figure == figures.back() ? 1 : 2);
            }
        }
    }
    EXPECT_TRUE(warnings_.empty());
}

// A template path that names something other than a file says what it names, not "does not
// exist", and nothing is read from it (a FIFO would block a reader).
TEST_F(ReceiptIssueTest, ATemplateThatIsNotAFileIsNamedForWhatItIs) {
    const fs::path folder = temp_ / "範本資料夾.docx";
    const fs::path fifo = temp_ / "範本管道.docx";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [path, kind] : {std::pair{folder, "is a folder, not a regular file"},
                                     std::pair{fifo, "is a FIFO, not a regular file"}}) {
        ReceiptSettings settings = testing::settings_for(out_);
        settings.template_path = path;
        ReceiptIssuer issuer = issuer_for(settings);
        try {
            issuer.issue(sample_request());
            ADD_FAILURE() << "issued with the template " << path;
        } catch (const ReceiptFailure& failure) {
            EXPECT_EQ(failure.kind(), FailureKind::template_missing);
            EXPECT_THAT(failure.what(), HasSubstr(kind));
        }
    }
    EXPECT_TRUE(testing::receipt_files(out_).empty());
}

// A figure too long to print readably: refused with the reason, journalled, no file written.
TEST_F(ReceiptIssueTest, AFigureTooLongForItsCellIsRefusedAndWritesNothing) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    ReceiptRequest request = sample_request();
    request.set("單件價格", numbers({"10", "999999999999999999999", "1200"}));
    try {
        issuer.issue(request);
        FAIL() << "issued";
    } catch (const ReceiptFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::amount_too_long);
        EXPECT_THAT(failure.what(), HasSubstr("the unit price of line 2"));
    }
    EXPECT_TRUE(testing::receipt_files(out_).empty());
    EXPECT_THAT(kestrune::testing::folder_listing(out_), ElementsAre(Journal::kFileName));
    const std::vector<nlohmann::json> journal = testing::journal_lines(out_);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1]["event"], "failed");
    EXPECT_THAT(journal[1]["reason"].get<std::string>(), HasSubstr("does not fit"));
}

TEST_F(ReceiptIssueTest, AMalformedRequestIsJournalledWithTheKey) {
    ReceiptIssuer issuer = issuer_for(testing::settings_for(out_));
    ReceiptRequest request = sample_request();
    request.set("數量", numbers({"1"}));
    try {
        issuer.issue(request);
        FAIL() << "issued";
    } catch (const ReceiptFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("\"數量\""));
    }
    const std::vector<nlohmann::json> journal = testing::journal_lines(out_);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_THAT(journal[1]["reason"].get<std::string>(), HasSubstr("數量"));
    EXPECT_EQ(journal[0]["request"]["數量"], nlohmann::json::array({1}));
}

}  // namespace
}  // namespace kestrune::receipt
