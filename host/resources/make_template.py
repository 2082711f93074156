#!/usr/bin/python3
"""Writes 收據範本.docx, the receipt template shipped with kestrune-receipt.

A 免用統一發票收據 on an A5 landscape page (half an A4 sheet): the title, the buyer and the
buyer's uniform number, the receipt's number and the date in the Republic of China calendar, a
seven-line item table
(品名, 數量, 單價, 金額, 備註), the total in digits and in capital numerals, the seller block and
two dashed boxes for the stamps. Placeholders such as {{買受人}} are filled by the program
(host/receipt/receipt_fills.h lists them); every other text is the template's own.

The program reads each cell's width from the table grid when it fills the template and shrinks
its texts to fit (host/receipt/template_cells.h). The figure columns (數量, 單價, 金額) are wide enough
for twenty digits with their commas at the smallest size a figure is printed in (6 pt: 26
half-width characters, 78 pt, within 79.2 pt of text width); a receipt whose figures do not fit
is refused, so widen them here before raising that. Run with Debian's Python:
/usr/bin/python3 make_template.py
"""
import os
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "收據範本.docx")

FONT = "標楷體"
INK = "8B1A1A"        # the receipt's printed parts: a deep red, like carbon-copy receipt books
PAGE_W, PAGE_H = 11906, 8391                      # A5 landscape, twips
MARGIN_TOP, MARGIN_BOTTOM, MARGIN_SIDE = 500, 400, 680
WIDTH = PAGE_W - 2 * MARGIN_SIDE                  # 10546 twips

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
DRAWING_NS = ('xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
              'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
              'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')


def run(text, size=12, bold=False, color=None, spacing=None, underline=None):
    props = f'<w:rFonts w:ascii="{FONT}" w:hAnsi="{FONT}" w:eastAsia="{FONT}"/>'
    if bold:
        props += "<w:b/>"
    if color:
        props += f'<w:color w:val="{color}"/>'
    if spacing:
        props += f'<w:spacing w:val="{spacing}"/>'
    props += f'<w:sz w:val="{int(size * 2)}"/><w:szCs w:val="{int(size * 2)}"/>'
    if underline:
        props += f'<w:u w:val="{underline}" w:color="{INK}"/>'
    props += '<w:lang w:val="en-US" w:eastAsia="zh-TW"/>'
    return f'<w:r><w:rPr>{props}</w:rPr><w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def para(runs="", align="left", after=0, size=None):
    props = f'<w:spacing w:after="{after}" w:line="240" w:lineRule="auto"/><w:jc w:val="{align}"/>'
    if size:
        props += f'<w:rPr><w:sz w:val="{int(size * 2)}"/></w:rPr>'
    return f"<w:p><w:pPr>{props}</w:pPr>{runs}</w:p>"


def border(side, style="single", size=4, color=INK):
    return f'<w:{side} w:val="{style}" w:sz="{size}" w:space="0" w:color="{color}"/>'


def cell(width, paragraphs, span=1, borders="", fill=None, valign="center"):
    props = f'<w:tcW w:w="{width}" w:type="dxa"/>'
    if span > 1:
        props += f'<w:gridSpan w:val="{span}"/>'
    if borders:
        props += f"<w:tcBorders>{borders}</w:tcBorders>"
    if fill:
        props += f'<w:shd w:val="clear" w:color="auto" w:fill="{fill}"/>'
    props += f'<w:vAlign w:val="{valign}"/>'
    return f"<w:tc><w:tcPr>{props}</w:tcPr>{paragraphs}</w:tc>"


def row(cells, height, rule="atLeast"):
    return (f'<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val="{height}" w:hRule="{rule}"/>'
            f"</w:trPr>{''.join(cells)}</w:tr>")


def table(grid, rows, borders=""):
    grid_xml = "".join(f'<w:gridCol w:w="{w}"/>' for w in grid)
    props = (f'<w:tblW w:w="{sum(grid)}" w:type="dxa"/><w:jc w:val="center"/>'
             f"<w:tblBorders>{borders}</w:tblBorders>"
             '<w:tblLayout w:type="fixed"/>'
             '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>'
             "</w:tblCellMar>")
    return f"<w:tbl><w:tblPr>{props}</w:tblPr><w:tblGrid>{grid_xml}</w:tblGrid>{''.join(rows)}</w:tbl>"


def label(text, align="center", size=12):
    return para(run(text, size=size, bold=True, color=INK), align)


def fill(text, align="left", size=12):
    """A cell paragraph holding a placeholder (the program rewrites it)."""
    return para(run(text, size=size), align)


def header_table():
    grid = [1250, 4650, 1500, 3146]
    underline = border("bottom", size=6)
    return table(grid, [
        row([cell(grid[0], label("買受人：", "right")),
             cell(grid[1], fill("{{買受人}}"), borders=underline),
             cell(grid[2], label("統一編號：", "right")),
             cell(grid[3], fill("{{買受人統一編號}}"), borders=underline)], 400),
        row([cell(grid[0] + grid[1], fill("收據號碼 {{收據號碼}}"), span=2),
             cell(grid[2] + grid[3], fill("中華民國 {{年}} 年 {{月}} 月 {{日}} 日", "right"),
                  span=2)], 400),
    ])


def items_table():
    grid = [3500, 1800, 1800, 2150, 1296]
    outer = "".join(border(side, size=12) for side in ("top", "left", "bottom", "right"))
    inner = border("insideH", size=4) + border("insideV", size=4)
    head_fill = "F8E9E9"
    heads = ["品　　名", "數　量", "單　價", "金　　額", "備　　註"]
    rows = [row([cell(w, label(h), fill=head_fill) for w, h in zip(grid, heads)], 420)]
    for n in range(1, 8):
        rows.append(row([
            cell(grid[0], fill(f"{{{{品名{n}}}}}", size=9)),
            cell(grid[1], fill(f"{{{{數量{n}}}}}", "right", 9)),
            cell(grid[2], fill(f"{{{{單價{n}}}}}", "right", 9)),
            cell(grid[3], fill(f"{{{{金額{n}}}}}", "right", 9)),
            cell(grid[4], para()),
        ], 360))
    rows.append(row([
        cell(sum(grid[:3]), label("合　　　　計"), span=3, fill=head_fill),
        cell(grid[3], fill("{{合計}}", "right")),
        cell(grid[4], para()),
    ], 420))
    rows.append(row([cell(WIDTH, fill("總計　{{大寫金額}}"), span=5)], 440))
    return table(grid, rows, outer + inner)


def stamps_table():
    grid = [5200, 3200, 2146]
    dashed = "".join(border(side, "dashed", 4) for side in ("top", "left", "bottom", "right"))
    seller = (fill("營業人名稱：{{賣方名稱}}", size=10.5) + fill("統一編號：{{賣方統一編號}}", size=10.5)
              + fill("地　　址：{{賣方地址}}", size=10.5) + fill("電　　話：{{賣方電話}}", size=10.5))
    return table(grid, [
        row([cell(grid[0], para()),
             cell(grid[1], label("免用統一發票專用章", size=9)),
             cell(grid[2], label("負責人章", size=9))], 280),
        row([cell(grid[0], seller),
             cell(grid[1], fill("{{免用統一發票章}}", "center"), borders=dashed),
             cell(grid[2], fill("{{負責人章}}", "center"), borders=dashed)], 1440),
    ])


def document_xml():
    title = para(run("免用統一發票收據", size=20, bold=True, color=INK, spacing=120,
                     underline="double"), "center", after=80)
    spacer = para(size=4)
    section = (f'<w:sectPr><w:pgSz w:w="{PAGE_W}" w:h="{PAGE_H}" w:orient="landscape"/>'
               f'<w:pgMar w:top="{MARGIN_TOP}" w:right="{MARGIN_SIDE}" w:bottom="{MARGIN_BOTTOM}" '
               f'w:left="{MARGIN_SIDE}" w:header="284" w:footer="284" w:gutter="0"/></w:sectPr>')
    body = (title + header_table() + spacer + items_table() + spacer + stamps_table()
            + para(size=2) + section)
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            f"<w:document {W} {R} {DRAWING_NS}><w:body>{body}</w:body></w:document>")


STYLES = f'''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="{FONT}" w:hAnsi="{FONT}" w:eastAsia="{FONT}" w:cs="{FONT}"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="en-US" w:eastAsia="zh-TW" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style><w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style><w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:semiHidden/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style><w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style></w:styles>'''

SETTINGS = f'''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:settings {W}><w:zoom w:percent="100"/><w:defaultTabStop w:val="480"/><w:characterSpacingControl w:val="compressPunctuation"/><w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat></w:settings>'''

FONT_TABLE = f'''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:fonts {W}><w:font w:name="{FONT}"><w:altName w:val="DFKai-SB"/><w:charset w:val="88"/><w:family w:val="script"/><w:pitch w:val="fixed"/></w:font><w:font w:name="Microsoft JhengHei"><w:charset w:val="88"/><w:family w:val="swiss"/><w:pitch w:val="variable"/></w:font></w:fonts>'''

CONTENT_TYPES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Default Extension="jpeg" ContentType="image/jpeg"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/><Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/><Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>'''

ROOT_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/></Relationships>'''

DOCUMENT_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/></Relationships>'''

CORE = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>免用統一發票收據</dc:title><dc:creator>kestrune-receipt</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">2025-01-04T00:00:00Z</dcterms:created></cp:coreProperties>'''

APP = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>kestrune-receipt</Application></Properties>'''


def main():
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS),
        ("docProps/core.xml", CORE),
        ("docProps/app.xml", APP),
        ("word/document.xml", document_xml()),
        ("word/styles.xml", STYLES),
        ("word/settings.xml", SETTINGS),
        ("word/fontTable.xml", FONT_TABLE),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
    ]
    with zipfile.ZipFile(OUTPUT, "w", zipfile.ZIP_DEFLATED) as package:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2025, 1, 4, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, text.encode("utf-8"))


if __name__ == "__main__":
    main()
