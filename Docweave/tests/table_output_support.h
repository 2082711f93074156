// What the abstract-table, output and table-verb tests add to the shared test support: pictures
// of a given pixel size, the templates, standard output of a call, and the saved body.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/test_support.h"

namespace docweave::testing {

using kestrune::testing::pdf_page_count;
using kestrune::testing::pdf_text;
using kestrune::testing::ProgramResult;
using kestrune::testing::run_program;
using kestrune::testing::ScratchFolder;

// Templates made by tests/data/make_table_templates.py: with and without the "Table Grid" style.
std::filesystem::path grid_template();
std::filesystem::path no_grid_template();

// Writes a PNG of `width` x `height` pixels (one colour) to `file`.
void write_png(const std::filesystem::path& file, int width, int height);

// What `call` printed on standard output.
std::string stdout_of(const std::function<void()>& call);

// The saved main document part's body, as pugixml prints it without indentation.
std::string saved_body_xml(const std::filesystem::path& docx);

}  // namespace docweave::testing
