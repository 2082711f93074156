// The reading get_accepted_text gives a paragraph, for the parts of the engine that write a
// paragraph back from that text. Internal to the engine.
#pragma once

#include <string>

#include "Docweave/wordml/inline_content.h"
#include "Docweave/wordml/paragraph.h"

namespace docweave {

struct AcceptedText {
    std::string text;             // get_accepted_text
    wordml::TextReading reading;  // the reading it is in
};

// The accepted reading (page breaks as Document::kPageMarker) when what a reader sees of the
// paragraph holds a tracked change (w:ins, w:del, w:moveTo, w:moveFrom) or a break (w:br);
// the plain reading otherwise.
AcceptedText accepted_text_of(const wordml::Paragraph& p);

struct AcceptedContent {
    wordml::InlineContent content;  // its text is accepted_text_of's
    wordml::TextReading reading;
};

// The paragraph's content in the reading accepted_text_of takes (wordml/inline_content.h), for
// a writer that starts from that text: one pass over the paragraph when the plain reading is
// the one (no tracked change, no break), two otherwise.
AcceptedContent accepted_content_of(const wordml::Paragraph& p);

}  // namespace docweave
