#!/usr/bin/env python3
"""Spreadsheet fixtures written by other programs than ours, for the file import's tests.

openpyxl writes workbooks the way spreadsheet programs do (shared strings, styles, number formats);
the hand-made ones use what openpyxl never writes (inline strings, rich text with phonetic guides,
prefixed namespaces, cells without references, the 1904 date system, a first sheet that is not
sheet1.xml); the broken ones must be refused with a message.

Usage: make-sheets.py <output folder>
"""
import datetime
import os
import sys
import zipfile

import openpyxl

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def names_workbook(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "名单"
    ws.append(["姓名", "部门", "工号", "入职日期", "票号", "备注"])
    ws.append(["张伟", "研发部", 1001, datetime.date(2021, 3, 15), 12, None])
    ws["E2"].number_format = "0000"
    ws.append(["李娜", "市场部", 1002, datetime.datetime(2020, 1, 2, 9, 30), "0007", 'say "hi", ok'])
    ws.append([])  # an empty row between the names
    ws.append(["Ｆｕｌｌ　Ｗｉｄｔｈ", "研发部", 1003.5, None, 0.1 + 0.2, "😀王"])
    ws.append(["O'Brien", None, 1234567, 0.25, True, "  两头有空格  "])
    ws["C6"].number_format = "#,##0"
    ws["D6"].number_format = "0%"
    # The second sheet is not imported.
    other = wb.create_sheet("其他")
    other.append(["不该导入"])
    wb.save(path)


def single_column(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    for name in ["王小明", "李晓红", "张   三", "王小明"]:
        ws.append([name])
    wb.save(path)


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""

WORKBOOK = """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
          xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/>
<sheets><sheet name="名单" sheetId="3" r:id="rId7"/><sheet name="旧" sheetId="1" r:id="rId1"/></sheets>
</workbook>"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/data.xml"/>
<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>"""

STRINGS = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space="preserve">伟 </t></r><rPh sb="0" eb="1"><t>zhang</t></rPh></si>
<si><t>研发部</t></si>
</sst>"""

STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>
<numFmt numFmtId="165" formatCode="&quot;No.&quot;000"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="49"/></cellStyleXfs>
<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>
</styleSheet>"""

# Prefixed elements; cells without references; an inline string; a cached formula text; a boolean, an
# error; a row numbered with a gap before it; dates in the 1904 system.
DATA = """<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<x:sheetData>
<x:row r="1"><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c s="1"><x:v>0</x:v></x:c></x:row>
<x:row r="2"><x:c r="A2" t="inlineStr"><x:is><x:t>李&amp;娜</x:t></x:is></x:c><x:c r="C2" t="str"><x:f>A1&amp;"x"</x:f><x:v>张伟x</x:v></x:c></x:row>
<x:row r="4"><x:c r="B4" t="b"><x:v>1</x:v></x:c><x:c r="C4" t="e"><x:v>#N/A</x:v></x:c><x:c r="D4" s="2"><x:v>7</x:v></x:c></x:row>
</x:sheetData>
</x:worksheet>"""

OLD_SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>不该导入</t></is></c></row></sheetData></worksheet>"""


def handmade(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/strings.xml", STRINGS)
        z.writestr("xl/styles.xml", STYLES)
        z.writestr("xl/worksheets/data.xml", DATA)
        z.writestr("xl/worksheets/sheet1.xml", OLD_SHEET)


def bomb(path):
    # A sheet that unpacks to more than 512 MB from well under 1 MB.
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK.replace(' date1904="1"', ""))
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        with z.open("xl/worksheets/data.xml", "w", force_zip64=True) as f:
            f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            chunk = b" " * (1 << 20)
            for _ in range(520):
                f.write(chunk)
            f.write(b"</sheetData></worksheet>")


def wide(path):
    # 20,001 rows of 20 filled columns: 400,020 cells, well within what a list may hold.
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("名单")
    ws.append(["姓名"] + ["列%d" % c for c in range(2, 21)])
    for r in range(1, 20001):
        ws.append(["人%05d" % r] + [r * 100 + c for c in range(2, 21)])
    wb.save(path)


def plain_sheet(path, rows_xml, strings=("张伟", "李娜")):
    """A workbook of one sheet with the given <sheetData> content and shared strings."""
    sst = "".join("<si><t>%s</t></si>" % t for t in strings)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK.replace(' date1904="1"', ""))
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/strings.xml", '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                   + sst + "</sst>")
        z.writestr("xl/worksheets/data.xml",
                   '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                   + rows_xml + "</sheetData></worksheet>")


def damaged(path, index):
    # A shared-string index that points nowhere, in the second row.
    plain_sheet(path, '<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
                      '<row r="2"><c r="A2" t="s"><v>%s</v></c></row>'
                      '<row r="3"><c r="A3" t="s"><v>1</v></c></row>' % index)


def sheets(path):
    # As organisers keep their lists: last year's list hidden in front, a merged title row above the
    # titles, a row hidden, and the guests on a sheet of their own.
    wb = openpyxl.Workbook()
    old = wb.active
    old.title = "旧名单"
    old.append(["姓名"])
    old.append(["去年的人"])
    old.sheet_state = "hidden"
    ws = wb.create_sheet("名单")
    ws.append(["2024 年会抽奖名单"])
    ws.merge_cells("A1:B1")
    ws.append(["姓  名", "部门"])
    for name, dept in [("张伟", "研发部"), ("李娜", "市场部"), ("离职的人", "销售部"), ("王芳", "财务部")]:
        ws.append([name, dept])
    ws.row_dimensions[5].hidden = True
    guests = wb.create_sheet("嘉宾")
    guests.append(["姓　名"])
    guests.append(["陈嘉宾"])
    guests.append(["赵嘉宾"])
    wb.save(path)


names_workbook(os.path.join(out, "names.xlsx"))
sheets(os.path.join(out, "sheets.xlsx"))
wide(os.path.join(out, "wide.xlsx"))
damaged(os.path.join(out, "damaged-99999.xlsx"), "99999")
damaged(os.path.join(out, "damaged-minus.xlsx"), "-1")
damaged(os.path.join(out, "damaged-x.xlsx"), "x")
single_column(os.path.join(out, "single.xlsx"))
handmade(os.path.join(out, "handmade.xlsx"))
bomb(os.path.join(out, "bomb.xlsx"))

with open(os.path.join(out, "names.xlsx"), "rb") as f:
    whole = f.read()
with open(os.path.join(out, "truncated.xlsx"), "wb") as f:
    f.write(whole[: len(whole) * 2 // 3])
with open(os.path.join(out, "text.xlsx"), "wb") as f:
    f.write("张伟\n李娜\n".encode("utf-8"))
with open(os.path.join(out, "old.xlsx"), "wb") as f:
    f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504))
with zipfile.ZipFile(os.path.join(out, "noworkbook.xlsx"), "w") as z:
    z.writestr("readme.txt", "not a workbook")
