// Rows per record: each group of rows holding a marker is copied once per record, the copies
// filled like any cell of the table pass, and the template rows removed. Groups are worked from
// the last to the first, so a group nested in another group's row is repeated before its
// enclosing rows are copied, and no handle found earlier dies before it is used.
#include <string>

#include "Docweave/document.h"
#include "Docweave/marker_places.h"
#include "Docweave/package/error.h"
#include "Docweave/placeholder_text.h"
#include "Docweave/wordml/block_edit.h"

namespace docweave {

namespace {

// The texts of the group's own cells, joined: what decides which of the queue's placeholders
// a record may leave to it.
std::string group_text(const MarkedBlock& group) {
    std::string text;
    for (const auto row : group.rows) {
        for (const auto cell : wordml::own_cells(*group.part.names, row)) {
            text += wordml::Cell(group.part, cell).text();
            text += '\n';
        }
    }
    return text;
}

}  // namespace

void Docweave::Document::repeat_row(const TextForm& marker, const std::vector<RowRecord>& records,
                                    std::size_t rows) {
    if (rows == 0) {
        throw DocweaveError("repeat_row \"" + marker.text() +
                            "\": a record's group takes at least one row, not 0");
    }
    RowRepeat repeat{rows, {}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        InsertionOrderedMap<ReplaceSetting> record;
        for (const auto& value : records[i]) {
            if (record.contains(value.placeholder.text())) {
                throw DocweaveError("repeat_row \"" + marker.text() + "\": record " +
                                    std::to_string(i) + " names \"" + value.placeholder.text() +
                                    "\" twice");
            }
            record.put(value.placeholder.text(), make_replace_setting(value.value, value.options));
        }
        repeat.records.push_back(std::move(record));
    }
    repeat_value.put(marker.text(), std::move(repeat));
}

std::vector<pugi::xml_node> Docweave::Document::apply_repeats(wordml::WordDocument& document) {
    std::vector<pugi::xml_node> filled;
    std::vector<std::size_t> found;
    const auto ordinary_scan = scan_of(replace_value);
    for (const auto& [marker, repeat] : repeat_value) {
        auto groups =
            find_marked_blocks(document, fill_scope, marker, BlockScope::row, repeat.rows);
        for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
            // The queue's own placeholders in the group, for what a record leaves to them.
            std::vector<std::size_t> ordinary;
            ordinary_scan.find_in(group_text(*group), ordinary);
            for (const auto& record : repeat.records) {
                auto queue = record;
                for (const auto index : ordinary) {
                    const auto& [placeholder, setting] = replace_value.begin()[index];
                    if (!queue.contains(placeholder)) {
                        queue.put(placeholder, setting);
                    }
                }
                const auto scan = scan_of(queue);
                for (const auto row : wordml::copy_rows_before(group->part, group->rows)) {
                    for (const auto node : wordml::own_cells(*group->part.names, row)) {
                        const wordml::Cell cell(group->part, node);
                        scan.find_in(cell.text(), found);
                        fill_cell(cell, queue, found);
                        filled.push_back(node);
                    }
                }
            }
            wordml::remove_rows(group->part, group->rows);
        }
    }
    return filled;
}

}  // namespace docweave
