// The 作廢 mark on a voided receipt's PDF.
//
// A voided receipt is kept on record with its original files untouched; what is shown, printed
// and handed on from then is a copy of its PDF with "作廢" written large, red and slanted across
// every page, and the reason in small type under it. The copy keeps the receipt's own page
// content as it was (its text stays text: a reader finds both the receipt's words and "作廢"),
// with the mark laid over it.
//
// The mark is drawn once by Qt's PDF writer on a page of the first page's size, in "AR PL UKai
// TW" (a TrueType face, embedded with a map back to the characters), and placed on each page as a
// form XObject with libqpdf.
//
// Thread rule: any thread, one call at a time per process (Qt's font database).
// REQUIRES: a QGuiApplication (or QApplication) exists, for the fonts.
#pragma once

#include <string>
#include <string_view>

namespace kestrune::receipt {

// The bytes of `receipt_pdf` (a whole PDF file) with the mark and `reason` laid over every page.
// Throws std::runtime_error when `receipt_pdf` is not a PDF that can be read (its message says
// what the PDF reader found) or has no pages.
std::string void_marked_pdf(std::string_view receipt_pdf, std::string_view reason);

}  // namespace kestrune::receipt
