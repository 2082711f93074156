// Journals as issuers leave them, and the book's exports read back by real readers (Python's csv
// module, openpyxl, zipfile), for the receipt book's tests.
#pragma once

#include <gmpxx.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "common/testing/test_support.h"
#include "host/receipt/journal.h"
#include "host/receipt/request_json.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt::testing {

// "2026-01-05" for `day` of January 2026.
inline std::string january(int day) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-01-%02d", day);
    return date;
}

// The PDF of the receipt `number` of `buyer` on `date` ("2026-01-05") in `folder`.
inline std::filesystem::path receipt_pdf(const std::filesystem::path& folder,
                                         const std::string& buyer, const std::string& date,
                                         int number) {
    char running[16];
    std::snprintf(running, sizeof running, "-%03d-", number);
    return folder /
           (date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + running + buyer + ".pdf");
}

// Journals the request of `buyer` on `date` ("2026-01-05") for `total` with its files as running
// number `number`, then `outcome` ("issued", "failed" or "interrupted"); returns the request's id.
// Writes no receipt file.
inline std::string journal_receipt_lines(const std::filesystem::path& folder,
                                         const std::string& buyer, const std::string& date,
                                         const mpz_class& total, int number,
                                         const std::string& outcome = "issued") {
    static int sequence = 0;
    const std::string id = "test-" + std::to_string(++sequence);
    channels::ReceiptRequest request = sample_request();
    request.set("買受人", buyer);
    request.set("品名", std::vector<std::string>{"文具"});
    request.set("數量", numbers({"1"}));
    request.set("單件價格", std::vector<channels::WholeNumber>{{total.get_str()}});
    for (const auto& [key, at, length] : {std::tuple{"年", 0, 4}, {"月", 5, 2}, {"日", 8, 2}}) {
        request.set(key, channels::WholeNumber{std::to_string(std::stoi(date.substr(at, length)))});
    }
    const std::filesystem::path pdf = receipt_pdf(folder, buyer, date, number);
    const std::filesystem::path docx = std::filesystem::path(pdf).replace_extension(".docx");
    const Journal journal(folder);
    journal.append({{"id", id},
                    {"event", "received"},
                    {"request", request_to_json(request)},
                    {"docx", docx.string()},
                    {"pdf", pdf.string()}});
    if (outcome == "issued") {
        journal.append(
            {{"id", id}, {"event", "issued"}, {"docx", docx.string()}, {"pdf", pdf.string()}});
    } else if (outcome == "failed") {
        journal.append({{"id", id}, {"event", "failed"}, {"reason", "the office stopped"}});
    } else {
        journal.append({{"id", id}, {"event", outcome}});
    }
    return id;
}

// The rows of the CSV `file` as Python's csv module reads them (spreadsheets agree with it on
// RFC 4180). Fails when the file does not start with the UTF-8 byte order mark.
inline std::vector<std::vector<std::string>> csv_rows(const std::filesystem::path& file) {
    const std::string script =
        "import csv, json, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "assert data.startswith(b'\\xef\\xbb\\xbf'), 'no byte order mark'\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))\n";
    return nlohmann::json::parse(
               kestrune::testing::output_of({"/usr/bin/python3", "-c", script, file.string()}))
        .get<std::vector<std::vector<std::string>>>();
}

// The first sheet of the workbook `file` as Debian's openpyxl reads it:
//   {"sheet": "收據簿", "freeze": "A2", "rows": 9,
//    "cells": {"A2": {"type": "d", "value": "2026-01-05T00:00:00", "format": "yyyy-mm-dd",
//                     "strike": false, "cached": ...}, ...}}
// "type" is openpyxl's data type ("s" text, "n" number, "d" date, "f" formula); "value" the
// cell's value (a formula's text for a formula); "cached" the value stored with it, as a reader
// that does not compute formulas shows it.
inline nlohmann::json xlsx_sheet(const std::filesystem::path& file) {
    const std::string script =
        "import json, sys, openpyxl\n"
        "formulas = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "values = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]\n"
        "def plain(v):\n"
        "    return v.isoformat() if hasattr(v, 'isoformat') else v\n"
        "cells = {}\n"
        "for row in formulas.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value is None:\n"
        "            continue\n"
        "        cached = plain(values[c.coordinate].value)\n"
        "        cells[c.coordinate] = {'type': c.data_type, 'value': plain(c.value),\n"
        "                               'cached': cached,\n"
        "                               'format': c.number_format, 'strike': bool(c.font.strike)}\n"
        "print(json.dumps({'sheet': formulas.title, 'freeze': formulas.freeze_panes,\n"
        "                  'rows': formulas.max_row, 'cells': cells}, ensure_ascii=False))\n";
    return nlohmann::json::parse(
        kestrune::testing::output_of({"/usr/bin/python3", "-c", script, file.string()}));
}

// The entries of the zip `file` as Python's zipfile reads them, in the archive's order, each
// {"name": "收據簿.csv", "utf8": true} ("utf8": its name is flagged as UTF-8); the archive is
// checked (every entry's CRC) and unpacked into the folder `into`.
inline nlohmann::json zip_entries(const std::filesystem::path& file,
                                  const std::filesystem::path& into) {
    const std::string script =
        "import json, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    assert z.testzip() is None, 'a damaged entry'\n"
        "    z.extractall(sys.argv[2])\n"
        "    print(json.dumps([{'name': i.filename, 'utf8': bool(i.flag_bits & 0x800)}\n"
        "                      for i in z.infolist()], ensure_ascii=False))\n";
    return nlohmann::json::parse(kestrune::testing::output_of(
        {"/usr/bin/python3", "-c", script, file.string(), into.string()}));
}

}  // namespace kestrune::receipt::testing
