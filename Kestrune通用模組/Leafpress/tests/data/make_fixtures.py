#!/usr/bin/python3
"""Writes the Word fixtures of the Leafpress tests next to this script.

Run with Debian's Python: /usr/bin/python3 make_fixtures.py
The documents are the smallest OOXML packages Word and LibreOffice open: the content types,
the package relationship and the main document part, zipped with the standard zipfile module.
"""

import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>
"""

PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>
"""


def run(text, font, lang, size_half_points=24):
    """One run naming `font` for every script, its East Asian text marked with `lang`."""
    return (
        "<w:r><w:rPr>"
        f'<w:rFonts w:ascii="{font}" w:hAnsi="{font}" w:eastAsia="{font}" w:cs="{font}"/>'
        f'<w:sz w:val="{size_half_points}"/><w:lang w:val="en-US" w:eastAsia="{lang}"/>'
        f'</w:rPr><w:t xml:space="preserve">{text}</w:t></w:r>'
    )


def paragraph(*runs, centred=False):
    props = '<w:pPr><w:jc w:val="center"/></w:pPr>' if centred else ""
    return f"<w:p>{props}{''.join(runs)}</w:p>"


def document(body):
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
        f"<w:body>{body}"
        '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
        '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"'
        ' w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>'
        "</w:body></w:document>"
    )


def write_package(name, document_xml):
    path = os.path.join(HERE, name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in (
            ("[Content_Types].xml", CONTENT_TYPES),
            ("_rels/.rels", PACKAGE_RELS),
            ("word/document.xml", document_xml),
        ):
            info = zipfile.ZipInfo(part, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


# A one-page receipt. The title names "標楷體" with its text marked Simplified Chinese, so the
# alias must win over the language; the buyer line names "Microsoft JhengHei" (zh-TW) and the
# amounts "Calibri". Each font carries text of its own script, so each is embedded in the PDF.
RECEIPT = document(
    paragraph(run("免用統一發票收據", "標楷體", "zh-CN", 40), centred=True)
    + paragraph(run("買受人：喬木文具行", "Microsoft JhengHei", "zh-TW"))
    + paragraph(run("Receipt 20240101 Total 1250", "Calibri", "en-US"))
    + paragraph(run("品名 數量 單價", "Microsoft JhengHei", "zh-TW"))
    + paragraph(run("Leafpress fixture end", "Calibri", "en-US"))
)

# Valid ZIP package whose main part is not XML at all: passes the package check, so the office
# itself has to refuse it.
BROKEN_MAIN_PART = "this is not XML <w:document"


def write_plain_zip(name):
    """A ZIP archive that is no Office package at all."""
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo("notes.txt", date_time=(2024, 1, 1, 0, 0, 0))
        z.writestr(info, "買受人：喬木文具行\n".encode("utf-8"))


if __name__ == "__main__":
    write_package("receipt.docx", RECEIPT)
    write_package("broken-main-part.docx", BROKEN_MAIN_PART)
    write_plain_zip("not-word.zip")
