// A large word-processing template for the package benchmark: `pages` pages of body text in
// Word's own markup (styled paragraphs with split runs, a table every second page, an inline
// picture every tenth page, a page break per page), with the parts Word writes beside it
// (styles, theme, numbering, settings, header, footer, properties). The zip is written by libzip
// at its default compression, as a desktop producer would.
#pragma once

#include <filesystem>

namespace docweave::bench {

// Writes the template to `file`. About 30 paragraphs per page (500 pages: 15,000).
void make_template_docx(const std::filesystem::path& file, int pages);

}  // namespace docweave::bench
