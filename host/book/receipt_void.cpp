/*
 * Voids one receipt: everything that can refuse the request is checked first, then the marked PDF
 * is built in memory, put in place beside the original, and only then recorded in the journal. The
 * journal line is what makes the void count, so an exception at any earlier step leaves the
 * receipt as it was. The folder is held from before the book is read until the return, and the
 * line is appended through that same hold, so the entry checked is the entry voided.
 */
#include "host/book/receipt_void.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/pending_file.h"
#include "host/book/receipt_book.h"
#include "host/book/void_mark.h"
#include "host/receipt/receipt_folder.h"
#include "host/receipt/receipt_text.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCopySuffix = "-作廢";

// Goes through QString so that Unicode spaces at either end are dropped too, and returns UTF-8. A
// reason of nothing but blanks comes out empty, which void_receipt refuses.
std::string trimmed(std::string_view text) {
    return QString::fromStdU32String(clean_text(text)).trimmed().toStdString();
}

// The bytes of the receipt's PDF `pdf`. Throws VoidRefused when it is gone, std::system_error
// when it cannot be read.
std::string pdf_bytes(const fs::path& pdf, const std::string& number) {
    // With an error code the test does not throw: a path that cannot be examined is refused like a
    // missing one.
    std::error_code error;
    if (pdf.empty() || !fs::is_regular_file(pdf, error)) {
        throw VoidRefused(
            "the receipt " + number + " has no PDF to mark as 作廢 (" +
            (pdf.empty() ? std::string("the journal names none") : pdf.string() + " is missing") +
            "); put its PDF back to void it");
    }
    std::ifstream in(pdf, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "cannot read " + pdf.string());
    }
    return bytes.str();
}

}  // namespace

fs::path void_copy_of(const fs::path& pdf) {
    // Only the last extension is split off, so "a.b.pdf" gives "a.b-作廢.pdf".
    return pdf.parent_path() / (pdf.stem().string() + kCopySuffix + pdf.extension().string());
}

VoidedReceipt void_receipt(const fs::path& folder, std::string_view number, std::string_view reason,
                           const Warn& warn) {
    const std::string why = trimmed(reason);
    if (why.empty()) {
        throw VoidRefused(
            "a receipt is voided only with a reason (--reason TEXT): the book keeps "
            "why it was taken back");
    }
    const std::string wanted(number);
    // Tested before the folder is held, so a wrong path is refused without taking hold of it.
    if (!fs::exists(Journal(folder).file())) {
        throw VoidRefused("no receipt numbered " + wanted + ": " + folder.string() +
                          " has no journal of receipts");
    }
    const ReceiptFolder held(folder);
    const std::vector<BookEntry> book = read_receipt_book(folder, warn);
    // The number alone is not enough: an entry whose outcome has no receipt is passed over even
    // when its number matches.
    const auto found = std::find_if(book.begin(), book.end(), [&](const BookEntry& entry) {
        return has_receipt(entry.outcome) && entry.number == wanted;
    });
    if (found == book.end()) {
        throw VoidRefused("no receipt numbered " + wanted + " in the journal of " +
                          folder.string() + " (a number looks like 20261217-003)");
    }
    if (found->outcome == Outcome::voided) {
        throw VoidRefused("the receipt " + wanted + " is already voided (reason: " +
                          found->void_reason + "); it is not voided twice");
    }
    const fs::path original = found->pdf;
    // Reading and marking both finish before the copy's file is begun, so a failure in either
    // writes nothing.
    const std::string marked = void_marked_pdf(pdf_bytes(original, wanted), why);
    const fs::path copy = void_copy_of(original);
    PendingFile file(copy);
    file.write(marked);
    file.commit(Existing::replace);  // a copy left by a void cut short before its journal line
    // The line names the receipt by its request id, not its number, and points to the copy, which
    // by now has its final name.
    held.journal().append(
        {{"id", found->id}, {"event", "voided"}, {"reason", why}, {"pdf", copy.string()}});
    return {found->id, wanted, copy};
}

}  // namespace kestrune::receipt
