// Child orders of the WordprocessingML property elements, as the schema's sequences give them.
// Word refuses a document whose property children are out of order, so the layer inserts each
// new property child at its place (xml::ensure_child). Internal to the layer.
#pragma once

#include <string_view>

namespace docweave::wordml::order {

// w:rPr
inline constexpr std::string_view kRunProperties[] = {"rStyle",
                                                      "rFonts",
                                                      "b",
                                                      "bCs",
                                                      "i",
                                                      "iCs",
                                                      "caps",
                                                      "smallCaps",
                                                      "strike",
                                                      "dstrike",
                                                      "outline",
                                                      "shadow",
                                                      "emboss",
                                                      "imprint",
                                                      "noProof",
                                                      "snapToGrid",
                                                      "vanish",
                                                      "webHidden",
                                                      "color",
                                                      "spacing",
                                                      "w",
                                                      "kern",
                                                      "position",
                                                      "sz",
                                                      "szCs",
                                                      "highlight",
                                                      "u",
                                                      "effect",
                                                      "bdr",
                                                      "shd",
                                                      "fitText",
                                                      "vertAlign",
                                                      "rtl",
                                                      "cs",
                                                      "em",
                                                      "lang",
                                                      "eastAsianLayout",
                                                      "specVanish",
                                                      "oMath",
                                                      "rPrChange"};

// w:pPr
inline constexpr std::string_view kParagraphProperties[] = {"pStyle",
                                                            "keepNext",
                                                            "keepLines",
                                                            "pageBreakBefore",
                                                            "framePr",
                                                            "widowControl",
                                                            "numPr",
                                                            "suppressLineNumbers",
                                                            "pBdr",
                                                            "shd",
                                                            "tabs",
                                                            "suppressAutoHyphens",
                                                            "kinsoku",
                                                            "wordWrap",
                                                            "overflowPunct",
                                                            "topLinePunct",
                                                            "autoSpaceDE",
                                                            "autoSpaceDN",
                                                            "bidi",
                                                            "adjustRightInd",
                                                            "snapToGrid",
                                                            "spacing",
                                                            "ind",
                                                            "contextualSpacing",
                                                            "mirrorIndents",
                                                            "suppressOverlap",
                                                            "jc",
                                                            "textDirection",
                                                            "textAlignment",
                                                            "textboxTightWrap",
                                                            "outlineLvl",
                                                            "divId",
                                                            "cnfStyle",
                                                            "rPr",
                                                            "sectPr",
                                                            "pPrChange"};

// w:tcPr
inline constexpr std::string_view kCellProperties[] = {
    "cnfStyle", "tcW",     "gridSpan", "hMerge",        "vMerge",    "tcBorders",
    "shd",      "noWrap",  "tcMar",    "textDirection", "tcFitText", "vAlign",
    "hideMark", "headers", "cellIns",  "cellDel",       "cellMerge", "tcPrChange"};

// w:trPr
inline constexpr std::string_view kRowProperties[] = {
    "cnfStyle", "divId",     "gridBefore", "gridAfter", "wBefore",
    "wAfter",   "cantSplit", "trHeight",   "tblHeader", "tblCellSpacing",
    "jc",       "hidden",    "ins",        "del",       "trPrChange"};

// w:tblPr
inline constexpr std::string_view kTableProperties[] = {"tblStyle",
                                                        "tblpPr",
                                                        "tblOverlap",
                                                        "bidiVisual",
                                                        "tblStyleRowBandSize",
                                                        "tblStyleColBandSize",
                                                        "tblW",
                                                        "jc",
                                                        "tblCellSpacing",
                                                        "tblInd",
                                                        "tblBorders",
                                                        "shd",
                                                        "tblLayout",
                                                        "tblCellMar",
                                                        "tblLook",
                                                        "tblCaption",
                                                        "tblDescription",
                                                        "tblPrChange"};

}  // namespace docweave::wordml::order
