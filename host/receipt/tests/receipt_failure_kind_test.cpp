// The kind a failed receipt carries, set where it failed, for the faults found before the office
// is needed: a malformed request, a missing template, a file that is no Word document, an output
// folder that is a file. Each failure is journalled and leaves no receipt file.
#include <gtest/gtest.h>

#include "common/testing/test_support.h"
#include "host/receipt/failure.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;

struct KindCase {
    const char* fault;
    FailureKind kind;
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.fault;
}

class FailedReceipt : public ::testing::TestWithParam<KindCase> {};

TEST_P(FailedReceipt, CarriesTheKindOfItsFault) {
    ScratchFolder temp;
    ReceiptSettings settings = default_settings(fs::path(KESTRUNE_SOURCE_DIR) / "host/resources");
    settings.output_folder = temp / "收據";
    channels::ReceiptRequest request = testing::sample_request();
    const std::string fault = GetParam().fault;
    if (fault == "request") {
        request.set("月", channels::WholeNumber{"13"});
    } else if (fault == "template missing") {
        settings.template_path = temp / "沒有的範本.docx";
    } else if (fault == "template no Word document") {
        settings.template_path = temp / "範本.docx";
        kestrune::testing::write_file(settings.template_path, "not a zip");
    } else if (fault == "output folder is a file") {
        kestrune::testing::write_file(temp / "檔案", "");
        settings.output_folder = temp / "檔案";
    }
    std::vector<std::string> warnings;
    ReceiptIssuer issuer(settings, [&](const std::string& m) { warnings.push_back(m); });
    try {
        issuer.issue(request);
        FAIL() << "issued despite " << fault;
    } catch (const ReceiptFailure& failure) {
        EXPECT_EQ(failure.kind(), GetParam().kind) << failure.what();
        EXPECT_FALSE(failure_text(failure.kind()).empty());
    }
    if (fs::is_directory(settings.output_folder)) {
        EXPECT_EQ(kestrune::testing::folder_listing(settings.output_folder),
                  std::vector<std::string>{"receipt-journal.jsonl"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedReceipt,
    ::testing::Values(KindCase{"request", FailureKind::request},
                      KindCase{"template missing", FailureKind::template_missing},
                      KindCase{"template no Word document", FailureKind::template_unreadable},
                      KindCase{"output folder is a file", FailureKind::output_folder}));

}  // namespace
}  // namespace kestrune::receipt
