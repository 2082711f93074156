/*
 * Holds the fixed list of verbs, each tying a name and its help texts to the function that runs
 * it, and hands it out as a read-only view. Callers get the entries in the order written here.
 */
#include <array>

#include "Docweave/tool/verbs.h"

namespace docweave::tool {

namespace {
// The array's size is deduced, so a new entry needs no count changed, but each must be spelled
// Verb{...} for the deduction to work. The texts are views of string literals, which live as long
// as the program.
constexpr std::array kVerbs = {
    Verb{"text", "FILE.docx [--everywhere] [--queue QUEUE.json]",
         "print the accepted text of every body paragraph (with --everywhere also of headers, "
         "footers, notes and text boxes), one per line; with --queue then one line per place "
         "of each repeat_row and keep_if marker",
         run_text},
    Verb{"table",
         "DOC.docx --abstract TEXT --papn N --title T [--image FILE] [--rows N] [--cols N] [--pdf] "
         "--out OUT.docx",
         "write DOC with one patent-abstract table appended to OUT.docx (and OUT.pdf)", run_table},
    Verb{"fill", "TEMPLATE.docx --queue QUEUE.json --out OUT.docx [--pdf] [--everywhere]",
         "apply the JSON settings queue to TEMPLATE (execute_set; with --everywhere also to "
         "headers, footers, notes and text boxes) and save the result as OUT (and OUT.pdf)",
         run_fill},
    Verb{"merge",
         "TEMPLATE.docx --records FILE.jsonl|FILE.csv --out-dir DIR [--name PLACEHOLDER] [--pdf] "
         "[--jobs N] [--everywhere] [--resume]",
         "fill TEMPLATE once per record (JSON lines or CSV) into DIR, one JSON outcome line per "
         "record (`docweave merge --help` for more)",
         run_merge},
    Verb{"check", "TEMPLATE.docx --queue QUEUE.json [--range] [--everywhere]",
         "print, as JSON, the paragraphs of TEMPLATE where queued placeholders still stand, and "
         "where the repeat_row and keep_if markers stand",
         run_check},
};
}  // namespace

std::span<const Verb> verbs() {
    // A view of static storage: nothing is copied, and the span stays valid after the call.
    return kVerbs;
}

}  // namespace docweave::tool
