/*
 * Makes the folder a merge writes to, clears stale temporary files out of it and tells by reading
 * whether a file already there is whole. prepare_folder comes first, since sweep_leftovers scans
 * the OutputFolder it returns and the paths to check are built from it. An unusable folder throws,
 * while a missing or damaged output just counts as incomplete.
 */
#include "Docweave/tool/merge_outputs.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "Docweave/docweave.h"
#include "common/drive_path.h"
#include "common/pending_file.h"

namespace docweave::tool {

namespace {
// A complete PDF ends with "%%EOF" and at most a little white space after it.
constexpr std::string_view kPdfStart = "%PDF-";
constexpr std::string_view kPdfEnd = "%%EOF";
constexpr std::streamoff kPdfTail = 1024;
}  // namespace

OutputFolder prepare_folder(std::string_view out_dir) {
    OutputFolder folder{std::string(out_dir), kestrune::map_drive_path(out_dir)};
    if (!folder.shown.ends_with('/') && !folder.shown.ends_with('\\')) {
        folder.shown += '/';
    }
    std::error_code error;
    std::filesystem::create_directories(folder.local, error);
    if (error || !std::filesystem::is_directory(folder.local)) {
        throw DocweaveError("cannot use the output folder " + std::string(out_dir) + ": " +
                            (error ? error.message() : "it is not a folder"));
    }
    return folder;
}

bool is_complete_docx(const std::filesystem::path& file) {
    std::error_code error;
    // symlink_status does not follow links, so a link is refused even when it points at a whole
    // document. A missing file ends here too, as its status is not that of a regular file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        return false;
    }
    try {
        wordml::WordDocument::open(file);
        return true;
    } catch (const DocweaveError&) {
        return false;
    }
}

bool is_complete_pdf(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string start(kPdfStart.size(), '\0');
    if (!in.read(start.data(), static_cast<std::streamsize>(start.size())) || start != kPdfStart) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A 3000-byte file is read from offset 1976; one shorter than the window is read from 0, as
    // the offset must not go negative.
    const std::streamoff from = std::max<std::streamoff>(0, size - kPdfTail);
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.seekg(from);
    return in.read(tail.data(), static_cast<std::streamsize>(tail.size())) &&
           tail.find(kPdfEnd) != std::string::npos;
}

void sweep_leftovers(const OutputFolder& folder, const std::set<std::string>& targets) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder.local, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const auto target = kestrune::pending_target_name(entry->path().filename().string());
        if (target && targets.contains(*target)) {
            // Kept apart from error, which the loop tests, so that a file that cannot be removed
            // does not end the sweep.
            std::error_code not_removed;
            std::filesystem::remove(entry->path(), not_removed);
        }
    }
}

}  // namespace docweave::tool
