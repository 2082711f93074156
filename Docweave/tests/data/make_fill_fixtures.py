#!/usr/bin/python3
"""Writes the templates of the fill tool, filled-PDF, picture and listing tests next to this script.

Run with Debian's Python: /usr/bin/python3 make_fill_fixtures.py

- fill-body.docx: body paragraphs, one case each (see BODY below), a nested table, a header.
- fill-pictures.docx: one table with a picture placeholder per cell, and the pictures
  pic-400x300.png, pic-2x1.png, pic-3x1.png.
- fill-listing.docx: paragraphs for the listings: a tracked change, a page break, the stop
  text, and a table whose paragraphs are not listed.
"""

import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>
</Types>
"""

PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>
"""

DOCUMENT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>
</Relationships>
"""

STYLES = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="{W}"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:eastAsia="標楷體"/><w:sz w:val="24"/><w:lang w:val="en-US" w:eastAsia="zh-TW"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:before="240" w:after="120"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style><w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/></w:style><w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style></w:styles>"""

HEADER = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:hdr xmlns:w="{W}"><w:p><w:r><w:t>頁首【甲】</w:t></w:r></w:p></w:hdr>"""

SECTION = ('<w:sectPr><w:headerReference w:type="default" r:id="rId2"/>'
           '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" '
           'w:bottom="1134" w:left="1134" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')


def t(text):
    space = ' xml:space="preserve"' if text != text.strip() else ""
    return f"<w:t{space}>{text}</w:t>"


def run(text, props=""):
    rpr = f"<w:rPr>{props}</w:rPr>" if props else ""
    return f"<w:r>{rpr}{t(text)}</w:r>"


def para(*content, ppr=""):
    return f"<w:p>{ppr}{''.join(content)}</w:p>"


def cell(*content, tcpr=""):
    return f"<w:tc><w:tcPr><w:tcW w:w='3000' w:type='dxa'/>{tcpr}</w:tcPr>{''.join(content)}</w:tc>".replace("'", '"')


def table(columns, *rows):
    grid = "".join('<w:gridCol w:w="3000"/>' for _ in range(columns))
    return ('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/>'
            f'</w:tblPr><w:tblGrid>{grid}</w:tblGrid>{"".join(rows)}</w:tbl>')


def row(*cells):
    return f"<w:tr>{''.join(cells)}</w:tr>"


def font(name):
    return f'<w:rFonts w:ascii="{name}" w:hAnsi="{name}" w:eastAsia="{name}"/>'


# fill-body.docx, paragraph by paragraph (the tests address them by index):
BODY = [
    # 0: a placeholder split over three runs in different fonts, after bold text
    para(run("買受人：", "<w:b/>"), run("【客", font("Arial")),
         run("戶名", font("標楷體") + '<w:sz w:val="28"/>'), run("稱】", font("Times New Roman") + "<w:i/>"),
         run("。")),
    # 1: two placeholders in one paragraph
    para(run("【甲】與【乙】")),
    # 2: a placeholder whose value carries a page-break marker
    para(run("分頁前【分頁】分頁後")),
    # 3: a paragraph that already holds a page break
    para(run("前【丙】"), '<w:r><w:br w:type="page"/></w:r>', run("後")),
    # 4: tracked changes around a placeholder
    para('<w:ins w:id="1" w:author="A" w:date="2024-01-01T00:00:00Z">', run("插入"), "</w:ins>",
         '<w:del w:id="2" w:author="A" w:date="2024-01-01T00:00:00Z"><w:r><w:delText>刪除</w:delText></w:r></w:del>',
         run("【丁】")),
    # 5: a placeholder whose value holds a line feed
    para(run("【多行】")),
    # 6: a longer placeholder that holds a shorter queued one
    para(run("客戶：【名稱】")),
    # 7: one placeholder three times
    para(run("【甲】、【甲】、尾")),
    # 8: no placeholder, a tab
    para(run("不變"), "<w:r><w:tab/></w:r>", run("文字")),
    # 9: a plain line break and a tab next to a placeholder
    para(run("上"), "<w:r><w:br/></w:r>", run("下【戊】"), "<w:r><w:tab/></w:r>", run("尾")),
    # 10: a styled paragraph with spacing and an indent, one placeholder
    para(run("【己】"), ppr='<w:pPr><w:pStyle w:val="Heading1"/><w:spacing w:before="480" w:after="240"/>'
                           '<w:ind w:left="720"/><w:jc w:val="right"/></w:pPr>'),
    # 11: a placeholder whose value holds the placeholder itself
    para(run("【自】")),
    # 12: two placeholders, the first value holding a line feed
    para(run("【換行甲】與【換行乙】")),
    # 13: the empty paragraph
    para(),
]

NESTED = table(1, row(cell(para(run("外【乙】")),
                           table(1, row(cell(para(run("內【甲】"))))), para())))

PICTURE_TABLE = table(
    3,
    row(cell(para(run("【圖一】"))), cell(para(run("【圖二】"))), cell(para(run("【圖三】")))),
    row(cell(para(run("【圖四】"))), cell(para(run("【圖五】"))), cell(para(run("【圖六】")))),
)

LISTING = [
    para(run("目錄")),                                                      # 0
    para(run("甲方【名稱】，乙方王小明")),                                     # 1
    para('<w:ins w:id="3" w:author="A" w:date="2024-01-01T00:00:00Z">', run("插入"), "</w:ins>",
         '<w:del w:id="4" w:author="A" w:date="2024-01-01T00:00:00Z"><w:r><w:delText>刪除</w:delText></w:r></w:del>',
         run("【名稱】")),                                                    # 2
    para(run("第一頁"), '<w:r><w:br w:type="page"/></w:r>', run("第二頁【名稱】")),  # 3
    para(run("【符號說明】")),                                               # 4
    para(run("【名稱】在說明之後")),                                           # 5
]

LISTING_TABLE = table(1, row(cell(para(run("表內【名稱】")))))


def document(body):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w="{W}" '
            f'xmlns:r="{R}"><w:body>{body}{SECTION}</w:body></w:document>')


def write_docx(name, body):
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml", CONTENT_TYPES)
        package.writestr("_rels/.rels", PACKAGE_RELS)
        package.writestr("word/_rels/document.xml.rels", DOCUMENT_RELS)
        package.writestr("word/document.xml", document(body))
        package.writestr("word/styles.xml", STYLES)
        package.writestr("word/header1.xml", HEADER)


def write_png(name, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + b"\x20\x60\xc0" * width for _ in range(height))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(png)


write_docx("fill-body.docx", "".join(BODY) + NESTED + para())
write_docx("fill-pictures.docx", PICTURE_TABLE + para())
write_docx("fill-listing.docx", "".join(LISTING) + LISTING_TABLE + para())
write_png("pic-400x300.png", 400, 300)
write_png("pic-2x1.png", 2, 1)
write_png("pic-3x1.png", 3, 1)
