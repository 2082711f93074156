/*
 * Builds every part of a word-processing package in memory as strings and then writes them to one
 * zip. The markup helpers nest: a paragraph is made of runs, a run of random words, and a table of
 * paragraphs. One random generator is handed through all of them and through the pictures, so the
 * order of the calls decides the bytes, and an added draw changes everything generated after it.
 * Relationship ids, style names and part names are repeated across the parts and have to agree.
 * The finished parts must stay in memory until the archive is closed.
 */
#include "docweave_package_make_template.h"

#include <libdeflate.h>
#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace docweave::bench {
namespace {

// Attributes for the root element of the w: parts, without a leading space or a closing bracket,
// which the callers add. mc:Ignorable lets a reader that does not know w14 skip the w14 ids on
// paragraphs and rows; it needs both the mc and the w14 prefix declared here.
constexpr const char* kWordNamespaces =
    R"(xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:o="urn:schemas-microsoft-com:office:office" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" )"
    R"(xmlns:v="urn:schemas-microsoft-com:vml" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:w10="urn:schemas-microsoft-com:office:word" )"
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" )"
    R"(xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" )"
    R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" )"
    R"(mc:Ignorable="w14")";

// Has to be the very first bytes of a part, since XML allows nothing before the declaration.
constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A small deterministic generator, so every run benchmarks the same bytes.
class Random {
  public:
    // A linear congruential step modulo 2^64, where unsigned overflow is intended. The shift keeps
    // the top 31 bits, because the low bits of such a generator repeat after short periods.
    // Results are therefore below 2^31.
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    // Gives 0 to bound - 1, so below(4) is 0, 1, 2 or 3. The bound must not be 0.
    std::uint32_t below(std::uint32_t bound) { return next() % bound; }

  private:
    // A fixed start, so every new Random repeats the same sequence.
    std::uint64_t state_ = 20250104;
};

// The words go into the XML unescaped, so none may contain <, > or &. The mix gives both
// three-byte and one-byte UTF-8 characters. "receipt" has to stay, since the package benchmark
// looks for it to make its one-word change.
const std::vector<std::string> kWords = {
    "收據", "金額",    "品名",   "數量",  "單價",     "合計",      "統一編號", "營業人",
    "日期", "備註",    "新臺幣", "元整",  "客戶",     "地址",      "電話",     "免用統一發票",
    "the",  "receipt", "amount", "total", "customer", "item",      "quantity", "price",
    "paid", "cash",    "date",   "shop",  "Taipei",   "Kaohsiung", "invoice",  "number",
    "of",   "and",     "for",    "with",  "service"};

// Single spaces go between the words and none at the end; a count of 0 gives an empty string.
std::string words(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kWords[random.below(static_cast<std::uint32_t>(kWords.size()))];
    }
    return text;
}

// Eight hex digits and the terminating zero fill the nine bytes exactly. Word requires paragraph
// ids below 0x80000000; the mask keeps to that limit even if the generator should one day return
// all 32 bits.
std::string hex_id(Random& random) {
    char id[9];
    std::snprintf(id, sizeof id, "%08X", random.next() & 0x7FFFFFFF);
    return id;
}

// The properties follow the order the schema prescribes: fonts, bold, size, language. The text
// ends in a space so that its last word does not join the first word of the next run, and
// xml:space="preserve" keeps that space from being dropped. Sizes are in half points, so 24 is 12
// pt.
std::string run(Random& random, int word_count, bool bold) {
    std::string xml =
        "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"標楷體\" "
        "w:hAnsi=\"Calibri\"/>";
    if (bold) {
        xml += "<w:b/><w:bCs/>";
    }
    xml +=
        "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:eastAsia=\"zh-TW\"/></w:rPr>"
        "<w:t xml:space=\"preserve\">" +
        words(random, word_count) + " </w:t></w:r>";
    return xml;
}

// The style is written as given, so it should be one of the ids listed in styles_xml.
std::string paragraph(Random& random, const char* style) {
    std::string xml = "<w:p w14:paraId=\"" + hex_id(random) + "\" w14:textId=\"" + hex_id(random) +
                      "\" w:rsidR=\"00B24F1A\" w:rsidRDefault=\"00B24F1A\" w:rsidP=\"005E3C77\">"
                      "<w:pPr><w:pStyle w:val=\"" +
                      style +
                      "\"/><w:spacing w:after=\"120\" w:line=\"360\" w:lineRule=\"auto\"/>"
                      "<w:jc w:val=\"both\"/></w:pPr>";
    // One to four runs of 3 to 10 words each, so a paragraph holds between 3 and 40 words. Only
    // the second run is bold, and a paragraph with a single run has no bold text.
    const int runs = 1 + static_cast<int>(random.below(4));  // Word splits runs at every edit
    for (int i = 0; i < runs; ++i) {
        xml += run(random, 3 + static_cast<int>(random.below(8)), i == 1);
    }
    return xml + "</w:p>";
}

// Five rows of four cells with one paragraph each make 20 paragraphs, a number the page layout in
// template_parts counts on. Four columns of 2074 twips are 8296, just inside the 8306 between the
// page margins (11906 - 2 * 1800).
std::string table(Random& random) {
    std::string xml =
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
        "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" "
        "w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < 4; ++c) {
        xml += "<w:gridCol w:w=\"2074\"/>";
    }
    xml += "</w:tblGrid>";
    for (int r = 0; r < 5; ++r) {
        xml += "<w:tr w:rsidR=\"00B24F1A\" w14:paraId=\"" + hex_id(random) +
               "\"><w:trPr><w:trHeight w:val=\"400\"/></w:trPr>";
        // Each cell gets a paragraph, because Word treats a cell without one as damaged.
        for (int c = 0; c < 4; ++c) {
            xml +=
                "<w:tc><w:tcPr><w:tcW w:w=\"2074\" w:type=\"dxa\"/><w:vAlign w:val=\"center\"/>"
                "</w:tcPr>" +
                paragraph(random, "TableText") + "</w:tc>";
        }
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

// The number ties the drawing to its file: picture 3 refers to rIdImg3, which template_parts maps
// to media/image3.png. It also serves as the drawing's id, so it should be used once per document.
// 914400 EMU is one inch, the shown size whatever the pixel size.
std::string picture_paragraph(int number) {
    const std::string id = std::to_string(number);
    return "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
           "<wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"" +
           id + "\" name=\"Picture " + id +
           "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:nvPicPr><pic:cNvPr id=\"" +
           id + "\" name=\"image" + id +
           ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + id +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
           "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// PNG stores its integers with the highest byte first: 96 becomes 00 00 00 60. The shift is signed
// so that the loop can end by going below zero.
void append_be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, while the checksum covers the type and the data. The type must
// have at least four characters, of which four are used.
void append_png_chunk(std::string& png, const char* type, const std::string& data) {
    append_be32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    append_be32(png, libdeflate_crc32(0, body.data(), body.size()));
}

// A 96x96 RGB picture: a colour gradient with photographic noise, zlib-compressed as PNG.
std::string png_picture(Random& random) {
    // Each row is a filter byte and 96 * 3 colour bytes, so the image is 96 * 289 = 27744 bytes
    // before compression.
    constexpr int kSide = 96;
    std::string pixels;
    for (int y = 0; y < kSide; ++y) {
        pixels.push_back('\0');  // filter: none
        for (int x = 0; x < kSide; ++x) {
            // The highest value is 95 * 2 + 23 = 213, so the gradient stays within a byte. A
            // larger side would make it wrap around: at 117 pixels the sum can reach 255, and
            // beyond that it overflows.
            pixels.push_back(static_cast<char>(x * 2 + random.below(24)));
            pixels.push_back(static_cast<char>(y * 2 + random.below(24)));
            pixels.push_back(static_cast<char>(128 + random.below(48)));
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    // The bound is the largest size the compressed data can take, so the call below cannot run out
    // of room. The string is then cut to the length really written.
    std::string idat(libdeflate_zlib_compress_bound(compressor, pixels.size()), '\0');
    idat.resize(libdeflate_zlib_compress(compressor, pixels.data(), pixels.size(), idat.data(),
                                         idat.size()));
    libdeflate_free_compressor(compressor);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    append_be32(header, kSide);
    append_be32(header, kSide);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // With the two sizes the header has the 13 bytes PNG demands.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    append_png_chunk(png, "IHDR", header);
    append_png_chunk(png, "IDAT", idat);
    // The end chunk has no data but still carries its length and checksum, 12 bytes in all.
    append_png_chunk(png, "IEND", "");
    return png;
}

// Covers the style ids that the paragraphs, tables, header and footer refer to. A new style name
// used in the body should be added to the list here too.
std::string styles_xml() {
    std::string xml = std::string(kXmlDeclaration) + "<w:styles " + kWordNamespaces +
                      "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
                      "w:eastAsiaTheme=\"minorEastAsia\" w:hAnsiTheme=\"minorHAnsi\"/>"
                      "<w:kern w:val=\"2\"/><w:sz w:val=\"24\"/><w:lang w:val=\"en-US\" "
                      "w:eastAsia=\"zh-TW\"/></w:rPr></w:rPrDefault></w:docDefaults>";
    for (const char* style :
         {"Normal", "BodyText", "TableText", "Heading1", "Heading2", "Heading3", "Title",
          "Subtitle", "Caption", "Header", "Footer", "ListParagraph", "Quote", "TableGrid"}) {
        xml += std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + style +
               "\"><w:name w:val=\"" + style +
               "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"120\"/>"
               "</w:pPr><w:rPr><w:rFonts w:eastAsia=\"標楷體\"/><w:sz w:val=\"24\"/></w:rPr>"
               "</w:style>";
    }
    return xml + "</w:styles>";
}

// The root is named without its prefix: "hdr" gives <w:hdr ...>. The body is inserted as it is and
// must already be well-formed markup.
std::string simple_part(const char* root, const std::string& body) {
    return std::string(kXmlDeclaration) + "<w:" + root + " " + kWordNamespaces + ">" + body +
           "</w:" + root + ">";
}

// The name is the path inside the zip, without the leading slash that the content types use.
struct Part {
    std::string name;
    std::string bytes;
};

// The body is generated first, then the pictures, then the header and footer, all from one
// generator. A different page count therefore also changes the pictures.
std::vector<Part> template_parts(int pages) {
    Random random;
    // Must equal the number of picture paragraphs the loop writes, or a drawing would point to a
    // missing relationship. With 25 pages, pages 9 and 19 get pictures, and 25 / 10 is 2.
    const int pictures = pages / 10;
    std::string body;
    for (int page = 0; page < pages; ++page) {
        body += paragraph(random, "Heading2");
        // Both kinds of page come to 30 paragraphs with the heading and the page break: 1 + 28 + 1
        // on an even page, and 1 + 8 + 20 + 1 on an odd one, where the table supplies the 20.
        for (int i = 0; i < (page % 2 == 0 ? 28 : 8); ++i) {
            body += paragraph(random, "BodyText");
        }
        if (page % 2 == 1) {
            body += table(random);  // 20 cell paragraphs
        }
        if (page % 10 == 9) {
            // Numbers run from 1 without gaps: page 9 gives picture 1, page 19 picture 2.
            body += picture_paragraph(page / 10 + 1);
        }
        body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    }
    // The section properties must be the last element of the body. The header and footer ids have
    // to match the relationships below. Page sizes are in twips, here A4.
    body +=
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>"
        "<w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>"
        "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
        "w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
        "<w:cols w:space=\"425\"/><w:docGrid w:type=\"lines\" w:linePitch=\"360\"/></w:sectPr>";

    // An Override wins over the Default for its extension. An XML part added without one would
    // count as plain application/xml and not be recognised by its role. The pictures share the png
    // Default, so this list does not grow with the page count.
    std::string content_types =
        std::string(kXmlDeclaration) +
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="png" ContentType="image/png"/>)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
        R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
        R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)"
        R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)"
        R"(<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>)"
        R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
        R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
        "</Types>";
    // Targets are relative to the folder of word/document.xml, so "styles.xml" means
    // word/styles.xml.
    std::string relationships =
        std::string(kXmlDeclaration) +
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(<Relationship Id="rIdSettings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
        R"(<Relationship Id="rIdHeader1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
        R"(<Relationship Id="rIdFooter1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)"
        R"(<Relationship Id="rIdFonts" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/>)";
    std::vector<Part> media;
    for (int i = 1; i <= pictures; ++i) {
        const std::string id = std::to_string(i);
        relationships +=
            "<Relationship Id=\"rIdImg" + id +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/image" +
            id + ".png\"/>";
        media.push_back({"word/media/image" + id + ".png", png_picture(random)});
    }
    relationships += "</Relationships>";

    // The vector's order is the order of the entries in the zip. Elements of a braced list are
    // evaluated in turn, so the header draws its random words before the footer does.
    std::vector<Part> parts = {
        {"[Content_Types].xml", content_types},
        {"_rels/.rels",
         std::string(kXmlDeclaration) +
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
             R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
             "</Relationships>"},
        {"word/document.xml", simple_part("document", "<w:body>" + body + "</w:body>")},
        {"word/_rels/document.xml.rels", relationships},
        {"word/header1.xml", simple_part("hdr", paragraph(random, "Header"))},
        {"word/footer1.xml", simple_part("ftr", paragraph(random, "Footer"))},
    };
    // Moved rather than copied, so media holds only emptied parts afterwards.
    for (Part& picture : media) {
        parts.push_back(std::move(picture));
    }
    std::string fonts;
    for (const char* font :
         {"Calibri", "標楷體", "Microsoft JhengHei", "Times New Roman", "Cambria", "新細明體"}) {
        fonts += std::string("<w:font w:name=\"") + font +
                 "\"><w:panose1 w:val=\"020F0502020204030204\"/><w:charset w:val=\"88\"/>"
                 "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font>";
    }
    parts.push_back({"word/styles.xml", styles_xml()});
    parts.push_back({"word/settings.xml",
                     simple_part("settings",
                                 "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"480\"/>"
                                 "<w:characterSpacingControl w:val=\"compressPunctuation\"/>")});
    parts.push_back({"word/fontTable.xml", simple_part("fonts", fonts)});
    parts.push_back(
        {"docProps/core.xml",
         std::string(kXmlDeclaration) +
             R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
             "<dc:title>收據範本</dc:title><dc:creator>Kestrune</dc:creator></cp:coreProperties>"});
    parts.push_back(
        {"docProps/app.xml",
         std::string(kXmlDeclaration) +
             R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">)"
             "<Pages>" +
             std::to_string(pages) + "</Pages><Application>Kestrune</Application></Properties>"});
    return parts;
}

}  // namespace

void make_template_docx(const std::filesystem::path& file, int pages) {
    // Has to outlive the archive: libzip is given pointers into these strings and reads them only
    // in zip_close.
    const std::vector<Part> parts = template_parts(pages);
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create " + file.string());
    }
    for (const Part& part : parts) {
        // The final 0 leaves the bytes in our ownership, so libzip does not free them.
        zip_source_t* source = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source belongs to the archive only once it has been added, so after a failed add
            // it is freed here. A null source is accepted.
            zip_source_free(source);
            // The message is copied first, because the text belongs to the archive that is
            // discarded next.
            const std::string message = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + part.name + ": " + message);
        }
    }
    // Compression and writing happen here, so a full disk shows up at this point. A failed close
    // leaves the archive open, and it must still be discarded.
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + file.string() + ": " + message);
    }
}

}  // namespace docweave::bench
