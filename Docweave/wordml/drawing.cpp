// Run::add_picture: an inline DrawingML picture, laid out as Word writes one:
//
//   <w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">
//     <wp:extent cx=".." cy=".."/><wp:effectExtent l="0" t="0" r="0" b="0"/>
//     <wp:docPr id="N" name="Picture N"/>
//     <wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect="1"/></wp:cNvGraphicFramePr>
//     <a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">
//       <pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="imageN.png"/><pic:cNvPicPr/></pic:nvPicPr>
//         <pic:blipFill><a:blip r:embed="rIdK"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>
//         <pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx=".." cy=".."/></a:xfrm>
//           <a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>
//       </pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>
//
// Sizes are in EMU. The blip's relationship points at the media part DocumentParts added.
#include <cmath>

#include "Docweave/package/error.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/run.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

namespace {

// Used only when the caller gives no size: a picture 192 pixels wide then comes out 2 inches wide,
// or 1828800 EMU.
constexpr double kScreenPixelsPerInch = 96;

// Returns the new element so that calls can be nested, the inner one making the parent of the
// outer. Attribute names are written as given, without a namespace lookup.
pugi::xml_node add(xml::Namespaces& names, pugi::xml_node parent, std::string_view uri,
                   std::string_view local,
                   std::initializer_list<std::pair<const char*, std::string>> attributes = {}) {
    auto element = xml::append(names, parent, uri, local);
    for (const auto& [name, value] : attributes) {
        element.append_attribute(name).set_value(value.c_str());
    }
    return element;
}

}  // namespace

void Run::add_picture(const std::filesystem::path& file, std::optional<Length> width,
                      std::optional<Length> height) {
    const PictureFile picture = read_picture(file);
    const double pixel_width = picture.pixels.width;
    const double pixel_height = picture.pixels.height;
    std::int64_t cx, cy;
    // With both sizes given the picture may be stretched; with one, the other follows from the
    // pixel proportions.
    if (width && height) {
        cx = width->emu();
        cy = height->emu();
    } else if (width) {
        cx = width->emu();
        // A picture of 400 by 300 pixels given a width of 914400 EMU gets a height of 914400 * 300
        // / 400 = 685800.
        cy = std::llround(static_cast<double>(cx) * pixel_height / pixel_width);
    } else if (height) {
        cy = height->emu();
        cx = std::llround(static_cast<double>(cy) * pixel_width / pixel_height);
    } else {
        cx = Length::inches(pixel_width / kScreenPixelsPerInch).emu();
        cy = Length::inches(pixel_height / kScreenPixelsPerInch).emu();
    }
    // Checked after the arithmetic because a derived side can round to zero: 10000 by 1 pixels at
    // a width of 1000 EMU gives 0.1, hence 0. Nothing in the document has been touched yet.
    if (cx <= 0 || cy <= 0) {
        throw DocweaveError("picture " + file.string() + ": width and height must be positive");
    }

    part_.parts->mark_changed(node_);
    // Runs before any element is appended, so if it throws, the run holds no half-built drawing.
    const std::string relationship = part_.parts->add_image(picture, node_);
    const std::string id = std::to_string(part_.parts->next_drawing_id());
    const std::string ext_x = std::to_string(cx), ext_y = std::to_string(cy);

    auto inline_ = add(names(), xml::append(names(), node_, xml::kW, "drawing"), xml::kWp, "inline",
                       {{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}});
    add(names(), inline_, xml::kWp, "extent", {{"cx", ext_x}, {"cy", ext_y}});
    add(names(), inline_, xml::kWp, "effectExtent",
        {{"l", "0"}, {"t", "0"}, {"r", "0"}, {"b", "0"}});
    add(names(), inline_, xml::kWp, "docPr", {{"id", id}, {"name", "Picture " + id}});
    add(names(), add(names(), inline_, xml::kWp, "cNvGraphicFramePr"), xml::kA, "graphicFrameLocks",
        {{"noChangeAspect", "1"}});
    auto data = add(names(), add(names(), inline_, xml::kA, "graphic"), xml::kA, "graphicData",
                    {{"uri", std::string(xml::kPic)}});
    auto pic = add(names(), data, xml::kPic, "pic");
    auto non_visual = add(names(), pic, xml::kPic, "nvPicPr");
    // The number is the drawing id, not that of the media part, so this name can differ from the
    // stored one, for instance image8.png against media/image3.png. Only the relationship id in
    // the blip ties the two together.
    add(names(), non_visual, xml::kPic, "cNvPr",
        {{"id", "0"}, {"name", "image" + id + "." + std::string(picture.extension)}});
    add(names(), non_visual, xml::kPic, "cNvPicPr");
    auto fill = add(names(), pic, xml::kPic, "blipFill");
    // Unlike the plain attributes this one is in a namespace, so it goes through set_attribute(),
    // which takes the URI, instead of a prefix written by hand.
    xml::set_attribute(names(), add(names(), fill, xml::kA, "blip"), xml::kR, "embed",
                       relationship);
    add(names(), add(names(), fill, xml::kA, "stretch"), xml::kA, "fillRect");
    auto shape = add(names(), pic, xml::kPic, "spPr");
    auto transform = add(names(), shape, xml::kA, "xfrm");
    add(names(), transform, xml::kA, "off", {{"x", "0"}, {"y", "0"}});
    // The same numbers as in wp:extent, so the shape fills exactly the room the layout leaves for
    // it.
    add(names(), transform, xml::kA, "ext", {{"cx", ext_x}, {"cy", ext_y}});
    add(names(), add(names(), shape, xml::kA, "prstGeom", {{"prst", "rect"}}), xml::kA, "avLst");
}

}  // namespace docweave::wordml
