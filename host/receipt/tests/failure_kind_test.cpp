// What the operator is told about a failed receipt follows from the exception that ended it.
#include "host/receipt/failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Docweave/docweave.h"
#include "host/receipt/receipt_fills.h"
#include "leafpress/leafpress.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;

// These types overlap: fs::filesystem_error is a std::system_error, which is a std::runtime_error.
// The narrower types must therefore be recognised before the wider ones, or a folder error would
// end as other, like the plain std::runtime_error in the last check.
TEST(FailureKind, FollowsTheExceptionsType) {
    const auto folder_error = [](std::errc code) {
        return fs::filesystem_error("cannot create", fs::path("/x"), std::make_error_code(code));
    };
    EXPECT_EQ(failure_kind_of(ReceiptFailure(FailureKind::template_missing, "gone")),
              FailureKind::template_missing);
    EXPECT_EQ(failure_kind_of(ReceiptFailure("plain")), FailureKind::other);
    EXPECT_EQ(failure_kind_of(RequestError("數量", "not a number")), FailureKind::request);
    EXPECT_EQ(failure_kind_of(std::invalid_argument("bad")), FailureKind::request);
    EXPECT_EQ(failure_kind_of(UnprintableAmount("the total does not fit")),
              FailureKind::amount_too_long);
    EXPECT_EQ(failure_kind_of(leafpress::ConversionError("office died")), FailureKind::conversion);
    EXPECT_EQ(failure_kind_of(folder_error(std::errc::permission_denied)),
              FailureKind::output_folder);
    // The same exception type as in the check above; only the error code makes it a full disk.
    EXPECT_EQ(failure_kind_of(folder_error(std::errc::no_space_on_device)), FailureKind::disk_full);
    // A used-up quota counts as a full disk too, also when it comes as a plain std::system_error
    // without a path.
    EXPECT_EQ(failure_kind_of(std::system_error(EDQUOT, std::system_category(), "journal")),
              FailureKind::disk_full);
    EXPECT_EQ(failure_kind_of(docweave::DocweaveError("cannot save x.docx")),
              FailureKind::output_folder);
    EXPECT_EQ(failure_kind_of(std::runtime_error("?")), FailureKind::other);
}

TEST(FailureText, EveryKindHasItsOwnChineseText) {
    std::set<std::string> texts;
    // This list is kept by hand, so a new FailureKind is tested only once it is added here.
    for (const FailureKind kind :
         {FailureKind::request, FailureKind::amount_too_long, FailureKind::template_missing,
          FailureKind::template_unreadable, FailureKind::output_folder, FailureKind::disk_full,
          FailureKind::conversion, FailureKind::other}) {
        const std::string text = failure_text(kind);
        // The insertion fails when an earlier kind already has the same text.
        EXPECT_TRUE(texts.insert(text).second) << text;
        // size() counts bytes, and these ideographs take three each in UTF-8, hence 3 times 10.
        EXPECT_GE(text.size(), 3u * 10) << text;  // ten ideographs at least
        EXPECT_EQ(text.find("the "), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kestrune::receipt
