// Where the outputs of `docweave merge` go, and whether an output there is complete (what
// --resume skips). Outputs are written atomically (common/pending_file.h), so a file under an
// output's name is whole unless something else put it there; the checks below still read it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace docweave::tool {

// The output folder: `shown` as the user wrote it, ending with a separator (for the outcome
// lines), `local` on this machine (a "C:/..." text mapped).
struct OutputFolder {
    std::string shown;
    std::filesystem::path local;

    std::string shown_file(const std::string& file) const { return shown + file; }
    std::filesystem::path local_file(const std::string& file) const { return local / file; }
};

// The folder `out_dir`, made (with its parents) when missing. Throws DocweaveError naming it
// when it cannot be made or is no folder.
OutputFolder prepare_folder(std::string_view out_dir);

// A regular file (not a link) that opens as a Word document (WordDocument::open: the zip whole,
// the main part well-formed).
bool is_complete_docx(const std::filesystem::path& file);
// A regular file (not a link) that starts with "%PDF-" and has "%%EOF" in its last 1024 bytes.
bool is_complete_pdf(const std::filesystem::path& file);

// Removes the temporary files a killed run left in the folder for the outputs named `targets`
// (file names; pending_target_name tells them). Failures to remove are passed over: a leftover
// never stops a merge.
void sweep_leftovers(const OutputFolder& folder, const std::set<std::string>& targets);

}  // namespace docweave::tool
