// A receipt the issuer made (receipt_issuer.h): what the journal, the book, the printer, the
// notification and the window's outcome say about it.
#pragma once

#include <gmpxx.h>

#include <filesystem>
#include <string>

namespace kestrune::receipt {

struct IssuedReceipt {
    std::string id;  // the request's id in the journal
    std::filesystem::path docx;
    std::filesystem::path pdf;
    std::string number;  // as printed, in the file names and the book: "20250104-003"
    std::string buyer;   // the request's "買受人", cleaned (receipt_content.h) as in the files
    mpz_class total;     // the receipt's total
};

}  // namespace kestrune::receipt
