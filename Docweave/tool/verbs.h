// The verbs of the command-line tool `docweave`.
//
// Each verb is a function taking its own arguments (the words after the verb, read with
// common/command_line.h: 2 for a command line it cannot take) and returning the exit status. It
// prints its results on standard output; failures are thrown (DocweaveError or any std::exception)
// and main prints what() on standard error and exits with 1, so a verb never leaves a half-written
// output file behind by itself. To add a verb: declare its function here, write it in its own .cpp
// in this folder, and add one line to kVerbs in verb_table.cpp.
#pragma once

#include <span>
#include <string_view>

namespace docweave::tool {

using VerbArguments = std::span<const std::string_view>;

struct Verb {
    std::string_view name;
    std::string_view usage;  // arguments after the verb, e.g. "FILE.docx"
    std::string_view help;   // one line
    int (*run)(VerbArguments arguments);
};

std::span<const Verb> verbs();

// docweave text FILE.docx [--everywhere]: the accepted text of every body paragraph, one per
// line; with --everywhere also those of the headers, footers, footnotes, endnotes and text
// boxes, in Document::execute_set's order. With --queue QUEUE.json, then one line per place of
// each repeat_row and keep_if marker of the queue (Document::show_markers): "repeat_row 【品名】:
// word/document.xml row 2 (1 row): 【品名】 | 【數量】"; a marker that stands nowhere fails, naming
// it, before anything is printed.
int run_text(VerbArguments arguments);

// A queue given as "--queue -" is read from standard input.
//
// docweave fill TEMPLATE.docx --queue QUEUE.json --out OUT.docx [--everywhere]: opens TEMPLATE,
// queues the JSON queue (Docweave/queue_json.h), runs execute_set (over the whole fill scope
// with --everywhere: headers, footers, footnotes, endnotes and text boxes too) and saves OUT
// (atomically: a failure leaves no OUT). Picture failures print their line on standard output
// and the fill goes on.
// With --pdf, OUT.docx goes through Document::output, which also writes OUT.pdf beside it and
// prints "[完成！] OUT.pdf"; a converter failure then leaves OUT.docx without OUT.pdf.
int run_fill(VerbArguments arguments);
// docweave check TEMPLATE.docx --queue QUEUE.json [--range] [--everywhere]: show_execute_set
// (with the range when --range, over the whole fill scope with --everywhere) and prints
// check_dict as JSON on standard output, alone (the engine's messages go to standard error), with
// the places of the queue's repeat_row and keep_if markers (queue_json.h check_dict_json); a
// marker that stands nowhere fails, naming it.
int run_check(VerbArguments arguments);

// docweave merge TEMPLATE.docx --records FILE.jsonl|FILE.csv --out-dir DIR [--name PLACEHOLDER]
// [--pdf] [--jobs N] [--everywhere] [--resume]: one filled document (and PDF) per record,
// the template parsed once (merge_verb.cpp says how; `docweave merge --help` tells the user).
// Returns 1 when any record failed, after every other record was done.
int run_merge(VerbArguments arguments);

// docweave table DOC.docx --abstract TEXT --papn N --title T [--image FILE] [--rows N]
// [--cols N] [--pdf] --out OUT.docx: DOC with one abstract table appended, written to OUT.docx
// (and OUT.pdf with --pdf); DOC itself is not changed. Prints what it wrote last: "[完成！]
// OUT.pdf" with --pdf, "[完成！] OUT.docx" without.
// It reads its counts with the shared whole-number reader (GMP, ICU), so it lives in the module
// docweave-table.so beside the internal programs, loaded when the verb runs: the other verbs
// start without those libraries. Throws, naming the module, when it cannot be loaded.
int run_table(VerbArguments arguments);

}  // namespace docweave::tool

// The module's entry, what run_table calls with its arguments.
extern "C" int docweave_table_verb(const std::string_view* words, std::size_t count);
