// A run (w:r): a stretch of text with one set of character properties.
//
// A Run is a light handle on an element of an open WordDocument: copy it freely; it stays valid
// while the document lives and the element is in it. Writers create w:rPr and its children
// in the order the schema requires. node() is for reading: after editing markup through it,
// call WordDocument::mark_changed(); markup edited that way must not add or change namespace
// declarations (the part's context relies on them, xml_names.h: take WordDocument::main_part()
// for that). Thread rule: like its document, one thread at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Docweave/wordml/formatting.h"
#include "Docweave/wordml/length.h"
#include "Docweave/wordml/part_ref.h"

namespace docweave::wordml {

class Run {
  public:
    // REQUIRES: `node` is a w:r element of the tree whose context `part` holds (and of the
    // document it names, for the writers).
    Run(PartRef part, pugi::xml_node node) : part_(part), node_(node) {}

    pugi::xml_node node() const { return node_; }
    PartRef part() const { return part_; }
    // The namespace context of the element's tree, for reading and changing node()'s markup.
    xml::Namespaces& names() const { return *part_.names; }

    // The run's text in the plain reading (inline_content.h): w:t texts, w:tab and w:ptab as
    // "\t", w:cr and line breaks (w:br without a type, or of type textWrapping) as "\n",
    // w:noBreakHyphen as "-". Page and column breaks, deleted text (w:delText), field codes and
    // drawings give nothing.
    std::string text() const;
    // Replaces everything but w:rPr with `text`: "\t" becomes w:tab, "\n", "\r", "\r\n" and
    // "\v" (U+000B, Word's manual line break in copied text) a w:br, the rest w:t elements
    // (xml:space="preserve" where blanks would otherwise be lost). Throws DocweaveError, changing
    // nothing, when `text` is not UTF-8 or holds a character XML cannot carry (xml_text.h).
    void set_text(std::string_view text);
    // Appends `text` (converted as set_text does) after the run's content.
    void add_text(std::string_view text);
    // Appends a break at the end of the run.
    void add_break(BreakType type = BreakType::line);

    // w:rFonts/@w:ascii (the font Word shows as the run's Latin font); nullopt when unset.
    std::optional<std::string> latin_font() const;
    // Sets w:ascii and w:hAnsi, the two attributes that name the font for Latin text. Throws
    // DocweaveError, changing nothing, when `name` holds what XML cannot carry.
    void set_latin_font(std::string_view name);
    // w:rFonts/@w:eastAsia; nullopt when unset.
    std::optional<std::string> east_asian_font() const;
    // Throws like set_latin_font.
    void set_east_asian_font(std::string_view name);

    // w:sz (half-points); nullopt when the run inherits its size.
    std::optional<Length> size() const;
    // REQUIRES: size at least half a point. Stored rounded to the nearest half-point. Throws
    // DocweaveError otherwise.
    void set_size(Length size);

    // w:color/@w:val; nullopt when unset or "auto".
    std::optional<RgbColor> color() const;
    void set_color(RgbColor color);

    // Appends the picture `file` (PNG, JPEG, GIF or BMP) to the run as an inline drawing, adding
    // the media part, its relationship and its content type to the package. With both sizes
    // given it is stretched to them; with one, the other follows the picture's proportions;
    // with neither, it is shown at 96 pixels per inch. A picture already added to this document
    // (same bytes) reuses its media part. Throws DocweaveError when the file cannot be read or
    // is not such a picture, or a size is not positive; the run is then unchanged.
    void add_picture(const std::filesystem::path& file, std::optional<Length> width = std::nullopt,
                     std::optional<Length> height = std::nullopt);

    // Whether the run is formatted hidden by its own properties (w:vanish, not switched off by
    // its w:val); hiding that comes from a style is not looked at.
    bool hidden() const;
    // Writes w:vanish.
    void set_hidden();

    bool operator==(const Run& other) const { return node_ == other.node_; }

  private:
    pugi::xml_node properties();  // w:rPr, created when absent
    pugi::xml_node fonts();       // w:rPr/w:rFonts, created when absent

    PartRef part_;
    pugi::xml_node node_;
};

// Run::hidden on a w:r element of a tree whose context is `names`.
bool is_hidden_run(const xml::Namespaces& names, pugi::xml_node run);

}  // namespace docweave::wordml
