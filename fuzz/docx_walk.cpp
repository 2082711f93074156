#include "docx_walk.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/package/package.h"
#include "Docweave/queue_json.h"
#include "Docweave/wordml/xml_names.h"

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
        auto* d = new Document(std::cerr);
        for (const auto& entry : docweave::parse_queue_json(queue_json())) {
            d->set(entry.old_text, entry.new_text, entry.options);
        }
        return d;
    }();
    return *instance;
}

std::string folder_of(const std::string& part) {
    return part.substr(0, part.rfind('/') + 1);
}

// Parts the walk has no reason to write (anything but the parts of the stories it filled, their
// relationships, the content types and the pictures beside them) must come out as they went in.
void check_untouched_parts_kept(const fs::path& opened, const fs::path& saved,
                                const std::vector<std::string>& story_parts) {
    const auto may_write = [&](const std::string& name) {
        if (name == "[Content_Types].xml") {
            return true;
        }
        for (const auto& part : story_parts) {
            const auto file = part.substr(folder_of(part).size());
            if (name == part || name == folder_of(part) + "_rels/" + file + ".rels" ||
                name.starts_with(folder_of(part) + "media/")) {
                return true;
            }
        }
        return false;
    };
    const auto before = docweave::Package::open(opened);
    const auto after = docweave::Package::open(saved);
    for (const auto& name : before.part_names()) {
        if (may_write(name)) {
            continue;
        }
        std::string bytes;
        try {
            bytes = before.read_part(name);
        } catch (const docweave::DocweaveError&) {
            continue;  // a corrupt part the walk never read
        }
        if (!after.has_part(name) || after.read_part(name) != bytes) {
            std::abort();
        }
    }
}

// What a fill must never lose, counted in a tree: the elements below (outside tracked deletions
// and moves away, which accepting drops, outside paragraph properties, and not inside a text
// element), XML comments and processing instructions.
constexpr std::string_view kKept[] = {"bookmarkStart",
                                      "bookmarkEnd",
                                      "commentRangeStart",
                                      "commentRangeEnd",
                                      "commentReference",
                                      "footnoteReference",
                                      "endnoteReference",
                                      "hyperlink",
                                      "smartTag",
                                      "customXml",
                                      "sdt",
                                      "fldSimple",
                                      "fldChar",
                                      "instrText",
                                      "drawing",
                                      "pict",
                                      "object",
                                      "sym",
                                      "tab",
                                      "br",
                                      "txbxContent",
                                      "tbl"};

std::map<std::string, std::size_t> kept_counts(const docweave::wordml::xml::Namespaces& names,
                                               pugi::xml_node root) {
    namespace xml = docweave::wordml::xml;
    std::map<std::string, std::size_t> counts;
    auto visit = [&](auto&& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_comment || node.type() == pugi::node_pi) {
                ++counts[node.type() == pugi::node_pi ? "<?pi?>" : "<!--comment-->"];
                continue;
            }
            // Paragraph properties are not content (a rebuilt cell's paragraphs lose theirs).
            if (node.type() != pugi::node_element || xml::is(names, node, xml::kW, "del") ||
                xml::is(names, node, xml::kW, "moveFrom") || xml::is(names, node, xml::kW, "pPr")) {
                continue;
            }
            for (const auto local : kKept) {
                if (xml::is(names, node, xml::kW, local)) {
                    ++counts[std::string(local)];
                }
            }
            // A text element holds text only: markup inside one is no content Word would show,
            // and a filled text is written anew.
            if (xml::is(names, node, xml::kW, "t") || xml::is(names, node, xml::kW, "instrText")) {
                continue;
            }
            self(self, node);
        }
    };
    visit(visit, root);
    return counts;
}

// Every kept thing of `before` is still there `after` a fill (pictures and breaks may be added).
void check_nothing_lost(const std::map<std::string, std::size_t>& before,
                        const std::map<std::string, std::size_t>& after) {
    for (const auto& [name, count] : before) {
        const auto found = after.find(name);
        if (found == after.end() || found->second < count) {
            std::abort();
        }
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
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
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
    // Half the inputs are filled everywhere (headers, footers, notes, text boxes), half in the
    // body alone, whose other parts must then stay as they are.
    std::error_code size_error;
    d.fill_scope = fs::file_size(file, size_error) % 2 == 1
                       ? docweave::wordml::StoryScope::everywhere()
                       : docweave::wordml::StoryScope{};
    const fs::path saved = scratch_folder() / "saved.docx";
    std::vector<std::string> story_parts;
    try {
        d.run_version("fuzz", scratch_folder().string() + "/");
        story_parts = d.doc->story_part_names(d.fill_scope);
        const auto body = d.doc->body();
        const auto main_tree = body.node().root();
        const auto before = kept_counts(body.names(), main_tree);
        d.execute_set();
        check_nothing_lost(before, kept_counts(body.names(), main_tree));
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
    check_untouched_parts_kept(file, saved, story_parts);
}

}  // namespace kestrune_fuzz
