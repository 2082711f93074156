/*
 * Works out, for the cells of a template's tables, how wide their text may run and which lines it
 * holds. template_cells walks the stories of the fill scope and hands their tables to
 * add_cells_of, which appends to one shared vector, so the cells keep the order they are met in.
 * The helpers above it read single XML values and answer nullopt or 0 for what they cannot use,
 * which leaves the fallback to the caller.
 */
#include "host/receipt/template_cells.h"

#include <algorithm>
#include <optional>

#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/xml_names.h"

namespace kestrune::receipt {

namespace {

namespace xml = docweave::wordml::xml;
using docweave::wordml::Length;

// A width element (w:tcW, w:gridCol's w:w, a margin) in twips: nullopt unless it is a whole
// measure in twips (w:type absent or "dxa").
std::optional<Length> twips_of(const xml::Namespaces& names, pugi::xml_node element) {
    if (!element) {
        return std::nullopt;
    }
    const std::string_view type = xml::attribute_value(names, element, xml::kW, "type");
    if (!type.empty() && type != "dxa") {
        return std::nullopt;
    }
    const std::optional<Length> width =
        docweave::wordml::parse_twips_measure(xml::attribute_value(names, element, xml::kW, "w"));
    // A negative measure counts as none, so a margin falls back to its next source instead of
    // widening the cell.
    if (!width || width->emu() < 0) {
        return std::nullopt;
    }
    return width;
}

// One side's margin of a w:tcMar or w:tblCellMar element: w:left or w:start (w:right, w:end).
std::optional<Length> margin_of(const xml::Namespaces& names, pugi::xml_node margins,
                                std::string_view side, std::string_view logical_side) {
    std::optional<Length> margin = twips_of(names, xml::child(names, margins, xml::kW, side));
    if (!margin) {
        margin = twips_of(names, xml::child(names, margins, xml::kW, logical_side));
    }
    return margin;
}

// Each side is settled on its own: a w:tcMar that states only the left margin leaves the right one
// to w:tblCellMar, and then to kDefaultCellMargin.
Length cell_margin(const xml::Namespaces& names, pugi::xml_node tc, pugi::xml_node tbl,
                   std::string_view side, std::string_view logical_side) {
    const pugi::xml_node own =
        xml::child(names, xml::child(names, tc, xml::kW, "tcPr"), xml::kW, "tcMar");
    const pugi::xml_node table =
        xml::child(names, xml::child(names, tbl, xml::kW, "tblPr"), xml::kW, "tblCellMar");
    if (own) {
        if (const std::optional<Length> margin = margin_of(names, own, side, logical_side)) {
            return *margin;
        }
    }
    return margin_of(names, table, side, logical_side).value_or(kDefaultCellMargin);
}

// Reads w:val as a count. An unreadable or negative value gives 0, so the cast to std::size_t in
// add_cells_of cannot wrap round to a huge column.
long long whole_attribute(const xml::Namespaces& names, pugi::xml_node element) {
    const auto value =
        docweave::wordml::parse_whole(xml::attribute_value(names, element, xml::kW, "val"));
    return value && *value > 0 ? *value : 0;
}

// The lines of a cell's text: its paragraphs joined with "\n" (Cell::text), split there.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    // The piece after the last newline is added here, so "a\nb" gives two lines and "a\n" gives
    // "a" and an empty one.
    lines.push_back(text.substr(start));
    return lines;
}

void add_cells_of(const docweave::wordml::Table& table, std::vector<TemplateCell>& cells) {
    const xml::Namespaces& names = table.names();
    std::vector<Length> grid;
    for (const pugi::xml_node column : xml::children(
             names, xml::child(names, table.node(), xml::kW, "tblGrid"), xml::kW, "gridCol")) {
        // A column whose width cannot be read still takes an entry, so the columns after it keep
        // their positions.
        grid.push_back(twips_of(names, column).value_or(Length()));
    }
    for (const docweave::wordml::Row& row : table.rows()) {
        // A row may begin some grid columns in, so its first cell is measured from there and not
        // from column 0.
        std::size_t column = static_cast<std::size_t>(
            whole_attribute(names, xml::child(names, xml::child(names, row.node(), xml::kW, "trPr"),
                                              xml::kW, "gridBefore")));
        for (const pugi::xml_node tc : xml::children(names, row.node(), xml::kW, "tc")) {
            const docweave::wordml::Cell cell(row.part(), tc);
            const std::size_t span = static_cast<std::size_t>(cell.grid_span());
            std::int64_t width = 0;
            // Sums the columns the cell spans: in a grid of 1000, 2000 and 3000 twips, a cell at
            // column 1 with span 2 gets 5000. Columns past the end of the grid add nothing.
            for (std::size_t c = column; c < column + span && c < grid.size(); ++c) {
                width += grid[c].emu();
            }
            // Must come before the skip of empty cells below, since an empty cell takes up its
            // columns too.
            column += span;
            // A grid sum of 0 tells nothing, so the cell's own width then stands alone. Otherwise
            // the smaller wins: 5000 from the grid and 4000 of its own give 4000, and two default
            // margins of 115 leave 3770 twips, or 188.5 pt.
            if (const std::optional<Length> own = cell.width(); own && own->emu() > 0) {
                width = width > 0 ? std::min(width, own->emu()) : own->emu();
            }
            width -= cell_margin(names, tc, table.node(), "left", "start").emu() +
                     cell_margin(names, tc, table.node(), "right", "end").emu();
            const std::string text = cell.text();
            if (text.empty()) {
                continue;
            }
            // Margins wider than the cell would give a negative width, hence the floor of 0.
            cells.push_back({std::max(0.0, Length::emu(width).pt()), lines_of(text)});
        }
    }
}

}  // namespace

std::vector<TemplateCell> template_cells(docweave::Docweave::Document& document) {
    std::vector<TemplateCell> cells;
    document.doc->for_each_story(document.fill_scope, [&cells](docweave::wordml::Story& story) {
        for (const docweave::wordml::Table& table : story.tables()) {
            add_cells_of(table, cells);
        }
    });
    return cells;
}

}  // namespace kestrune::receipt
