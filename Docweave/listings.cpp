// The listings. Both first write each paragraph's accepted text back into it (tracked changes
// accepted, page breaks as "$$$page$$$" text, everything that is not text kept at its place),
// so what they report is what the paragraph now reads.
#include <cstddef>

#include "Docweave/accepted_reading.h"
#include "Docweave/document.h"
#include "Docweave/marker_places.h"
#include "Docweave/placeholder_text.h"

namespace docweave {

namespace {

constexpr std::string_view kStopText = "【符號說明】";

// Whether the `expected.size()` characters of `text` from `start` are exactly `expected`; a
// window starting before the text or running past its end never is.
bool window_equals(std::string_view text, std::ptrdiff_t start, std::string_view expected) {
    if (start < 0 || static_cast<std::size_t>(start) + expected.size() > text.size()) {
        return false;
    }
    return text.substr(static_cast<std::size_t>(start), expected.size()) == expected;
}

// A longer queued placeholder that holds a shorter one: where the shorter one stands in the
// longer one's replacement, the shorter one is covered, not unreplaced.
struct Covering {
    std::string_view replacement;
    std::ptrdiff_t offset;  // position of the shorter placeholder inside the longer one
};

struct Listed {
    std::string_view placeholder;
    std::string_view replacement;
    std::size_t offset;  // position of the placeholder inside its replacement, or npos
    std::vector<Covering> coverings;
    bool started;
};

std::vector<Listed> listed_placeholders(const InsertionOrderedMap<ReplaceSetting>& queue,
                                        bool specify_range) {
    std::vector<Listed> listed;
    for (const auto& [placeholder, setting] : queue) {
        Listed entry{placeholder,
                     setting.replacement,
                     setting.replacement.find(placeholder),
                     {},
                     !specify_range};
        for (const auto& [other, other_setting] : queue) {
            if (other == placeholder || placeholder.empty()) {
                continue;
            }
            if (const auto at = other.find(placeholder); at != std::string::npos) {
                entry.coverings.push_back(
                    {other_setting.replacement, static_cast<std::ptrdiff_t>(at)});
            }
        }
        listed.push_back(std::move(entry));
    }
    return listed;
}

// Whether `text`, which holds the placeholder, still needs it replaced: each occurrence is
// checked against the replacement around it (and against longer placeholders' replacements
// that cover it); the last occurrence that is not inside its own replacement decides.
bool still_stands(std::string_view text, const Listed& entry) {
    if (entry.offset == std::string::npos) {
        return true;
    }
    const auto k = static_cast<std::ptrdiff_t>(entry.offset);
    bool save = false;
    for (auto at = find_placeholder(text, entry.placeholder, Docweave::Document::kPageMarker);
         at != std::string_view::npos;
         at = find_placeholder(text, entry.placeholder, Docweave::Document::kPageMarker,
                               at + entry.placeholder.size())) {
        const auto i = static_cast<std::ptrdiff_t>(at);
        if (window_equals(text, i - k, entry.replacement)) {
            continue;
        }
        save = true;
        for (const auto& covering : entry.coverings) {
            if (window_equals(text, i - k - covering.offset, covering.replacement)) {
                save = false;
                break;
            }
        }
    }
    return save;
}

// Writes the paragraph anew from its accepted text, in runs without properties; returns that
// text.
std::string write_back_accepted_text(wordml::Paragraph& paragraph) {
    auto accepted = accepted_content_of(paragraph);
    std::string text = accepted.content.text;
    paragraph.write(accepted.content, {});
    return text;
}

}  // namespace

std::vector<std::string> Docweave::Document::show_all_text() {
    auto& document = open_document("show_all_text");
    std::vector<std::string> texts;
    document.for_each_story(fill_scope, [&](wordml::Story& story) {
        for (auto paragraph : story.paragraphs()) {
            texts.push_back(write_back_accepted_text(paragraph));
        }
    });
    return texts;
}

InsertionOrderedMap<std::vector<MarkerPlace>> Docweave::Document::show_markers() {
    auto& document = open_document("show_markers");
    InsertionOrderedMap<std::vector<MarkerPlace>> out;
    const auto list = [&](const std::string& marker, std::string_view what, BlockScope scope,
                          std::size_t rows) {
        const auto blocks = find_marked_blocks(document, fill_scope, marker, scope, rows);
        require_found(blocks, what, marker);
        auto& places = out.find(marker) ? *out.find(marker) : out.put(marker, {});
        for (const auto& block : blocks) {
            places.push_back(place_of(block, scope));
            places.back().rule = what;
        }
    };
    for (const auto& [marker, repeat] : repeat_value) {
        list(marker, "repeat_row", BlockScope::row, repeat.rows);
    }
    for (const auto& [marker, condition] : keep_value) {
        list(marker, "keep_if", condition.scope, 1);
    }
    return out;
}

void Docweave::Document::show_execute_set(bool specify_range) {
    check_dict.emplace();
    auto& document = open_document("show_execute_set");
    auto listed = listed_placeholders(replace_value, specify_range);
    bool stopped = false;
    const auto list = [&](wordml::Paragraph paragraph) {
        const std::string text = write_back_accepted_text(paragraph);
        for (auto& entry : listed) {
            if (specify_range) {
                if (text.find(entry.replacement) != std::string::npos) {
                    entry.started = true;
                }
                if (text.find(kStopText) != std::string::npos) {
                    stopped = true;
                }
            }
            if (!entry.started || stopped || entry.placeholder.empty() ||
                find_placeholder(text, entry.placeholder, kPageMarker) == std::string::npos ||
                !still_stands(text, entry)) {
                continue;
            }
            if (auto* record = check_dict->find(entry.placeholder)) {
                record->text.push_back(text);
            } else {
                check_dict->put(std::string(entry.placeholder), CheckRecord{{text}});
            }
        }
    };
    document.for_each_story(fill_scope, [&](wordml::Story& story) {
        for (auto paragraph : story.paragraphs()) {
            list(paragraph);
        }
    });
}

}  // namespace docweave
