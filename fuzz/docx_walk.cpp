#include "docx_walk.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/package/package.h"
#include "Docweave/queue_json.h"

namespace kestrune_fuzz {

namespace {

namespace fs = std::filesystem;
using Document = docweave::Docweave::Document;

constexpr const char* kPicture = KESTRUNE_SOURCE_DIR "/Docweave/tests/data/pic-2x1.png";

// Placeholders of the fill fixtures, so seeds made from them meet the queue.
std::string queue_json() {
    const std::string picture = kPicture;
    return R"([
      {"old": "【甲】", "new": "王小明", "new_font_name": "Arial", "new_font_name_Chinese": "標楷體",
       "new_font_size": 14, "font_color": [255, 0, 0], "new_alignment": "center",
       "left_indent": 12, "line_spacing": 18},
      {"old": "【乙】", "new": "一$$$page$$$二"},
      {"old": "【分頁】", "new": "前$$$page$$$後$$$page$$$"},
      {"old": "【備註】", "new": "值__remark__註__remark__尾", "remark_new_font_size": 8},
      {"old": "【多行】", "new": "第一行\n第二行", "new_alignment": "justify"},
      {"old": "【客戶名稱】", "new": "【甲】"},
      {"old": "【丙】", "new": ""},
      {"old": "【圖一】", "new": "", "image_path": ")" +
           picture + R"(", "image_width": 1.5, "image_height": 1, "image_fixed_ratio": true},
      {"old": "【圖二】", "new": "圖", "image_path": ")" +
           picture + R"(", "image_width": 2, "image_fixed_ratio": false},
      {"old": "", "new": "空"}
    ])";
}

Document& document() {
    static Document* const instance = [] {
        auto* d = new Document();
        for (const auto& entry : docweave::parse_queue_json(queue_json()))
            d->set(entry.old_text, entry.new_text, entry.options);
        return d;
    }();
    return *instance;
}

// Parts the walk has no reason to write (anything but the main part, its relationships, the
// content types and the pictures) must come out as they went in.
void check_untouched_parts_kept(const fs::path& opened, const fs::path& saved) {
    const auto before = docweave::Package::open(opened);
    const auto after = docweave::Package::open(saved);
    for (const auto& name : before.part_names()) {
        if (name == "word/document.xml" || name == "word/_rels/document.xml.rels" ||
            name == "[Content_Types].xml" || name.starts_with("word/media/"))
            continue;
        std::string bytes;
        try {
            bytes = before.read_part(name);
        } catch (const docweave::DocweaveError&) {
            continue;  // a corrupt part the walk never read
        }
        if (!after.has_part(name) || after.read_part(name) != bytes)
            std::abort();
    }
}

}  // namespace

const fs::path& scratch_folder() {
    static const fs::path folder = [] {
        // libFuzzer may end with _Exit, which skips the clean-up below: scripts/fuzz points
        // TMPDIR at a folder it removes itself.
        const bool use_shm = std::getenv("TMPDIR") == nullptr && access("/dev/shm", W_OK) == 0;
        const fs::path base = use_shm ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "kestrune-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch_folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

void walk_docx(const fs::path& file) {
    auto& d = document();
    d.doc.reset();  // a failed open keeps the previous document
    d.set_word_version_path("fuzz", file.string());
    const fs::path saved = scratch_folder() / "saved.docx";
    try {
        d.run_version("fuzz", scratch_folder().string() + "/");
        d.execute_set();
        d.show_execute_set(true);
        (void)d.show_all_text();
        d._add_table({.abstract = "摘要\n第二行",
                      .PAPN = 12345,
                      .title = "標題",
                      .image_path = std::string(kPicture)});
        d.doc->save(saved);
    } catch (const docweave::DocweaveError&) {
        return;
    }
    auto again = docweave::wordml::WordDocument::open(saved);  // must open: it was saved
    (void)again.body();
    check_untouched_parts_kept(file, saved);
}

}  // namespace kestrune_fuzz
