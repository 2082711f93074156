#include <array>

#include "Docweave/tool/verbs.h"

namespace docweave::tool {

namespace {
constexpr std::array kVerbs = {
    Verb{"text", "FILE.docx", "print the accepted text of every body paragraph, one per line",
         run_text},
    Verb{"table",
         "DOC.docx --abstract TEXT --papn N --title T [--image FILE] [--rows N] [--cols N] [--pdf] "
         "--out OUT.docx",
         "write DOC with one patent-abstract table appended to OUT.docx (and OUT.pdf)", run_table},
    Verb{"fill", "TEMPLATE.docx --queue QUEUE.json --out OUT.docx [--pdf]",
         "apply the JSON settings queue to TEMPLATE (execute_set) and save the result as OUT "
         "(and OUT.pdf)",
         run_fill},
    Verb{"check", "TEMPLATE.docx --queue QUEUE.json [--range]",
         "print, as JSON, the paragraphs of TEMPLATE where queued placeholders still stand",
         run_check},
};
}  // namespace

std::span<const Verb> verbs() {
    return kVerbs;
}

}  // namespace docweave::tool
