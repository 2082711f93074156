// The walk the .docx fuzz targets run on each input: what a user's fill does with a template.
//
// walk_docx(file): registers `file` as a template and opens it (run_version), applies a small
// fixed queue (execute_set: text with page markers, line feeds and remarks, fonts, colours,
// alignment, pictures; over the body alone for files of even size, everywhere for odd ones),
// lists it (show_execute_set, show_all_text), appends an abstract table with a picture
// (_add_table), saves it, and opens the saved file again. DocweaveError at any step is an
// expected outcome for hostile input and ends the walk. Findings (abort): a fill that loses an
// object, mark or container of the main part (bookmarks, hyperlinks, fields, drawings, text
// boxes, tables, XML comments ...; outside tracked deletions, which accepting drops); a saved
// document that does not open again, or whose parts the walk has no reason to write (styles,
// settings, and headers, footers and notes when it filled the body alone ...) differ from the
// opened file's; and any other exception, crash, sanitizer report, hang or leak.
//
// scratch_folder(): a folder of this process's own (in $TMPDIR when set, else in /dev/shm when
// there is one), removed at a normal exit; the targets write their inputs and the saved
// documents there.
//
// Thread rule: one thread, as libFuzzer calls its targets.
#pragma once

#include <filesystem>

namespace kestrune_fuzz {

const std::filesystem::path& scratch_folder();

void walk_docx(const std::filesystem::path& file);

}  // namespace kestrune_fuzz
