// The records of a mail merge (`docweave merge`): one settings queue per record, read from a
// file of JSON lines or from CSV.
//
// JSON lines (.jsonl): each line a queue in the form of `docweave fill --queue` (queue_json.h),
// e.g. [{"old": "【姓名】", "new": "王小明"}, {"old": "【金額】", "new": 1200}]. A record's number
// is its line number (from 1); lines holding only white space are no records, but count, so a
// record keeps its number when a line above it is blanked.
//
// CSV (.csv, RFC 4180): the first record is the header and names the placeholders; every further
// record gives their values in the header's order (each an entry {"old": header, "new": value}
// with no options). Fields are separated by commas, records by CRLF or LF; a field in double
// quotes may hold commas, line breaks and doubled quotes (""). A record's number counts the
// records after the header (1, 2, ...), whatever lines its quoted fields span. Empty lines are
// no records. A UTF-8 byte-order mark at the start of either file is skipped.
//
// A record that cannot be read (a line that is no queue, a CSV record with a different number of
// fields than the header, text after a closing quote, a quote never closed) is returned with its
// error and no queue; the records around it are read as usual. A file that gives no records at
// all to go on (a CSV file without a header, or with an empty or repeated header name) throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Docweave/queue_json.h"

namespace docweave {

enum class RecordFormat { json_lines, csv };

// The format a records file's name ends in: ".jsonl" or ".csv", in any case. Throws
// DocweaveError naming the file otherwise.
RecordFormat record_format_of(std::string_view file_name);

struct MergeRecord {
    std::size_t number = 0;  // see above: the JSON line's number, or the CSV record's
    std::size_t line = 0;    // the line of the file it starts on, from 1
    QueueEntries queue;
    std::string error;  // not empty: the record could not be read, and `queue` is empty
};

// Every record of `text`, in file order. Throws DocweaveError as described above.
std::vector<MergeRecord> read_merge_records(std::string_view text, RecordFormat format);

}  // namespace docweave
