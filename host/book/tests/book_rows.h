// The rows an export is given (pointers into the entries, in their order), for the book's tests.
#pragma once

#include <vector>

#include "host/book/receipt_book.h"

namespace kestrune::receipt::testing {

inline std::vector<const BookEntry*> rows_of(const std::vector<BookEntry>& entries) {
    std::vector<const BookEntry*> rows;
    rows.reserve(entries.size());
    for (const BookEntry& entry : entries) {
        rows.push_back(&entry);
    }
    return rows;
}

}  // namespace kestrune::receipt::testing
