#!/usr/bin/env python3
"""Reads a spreadsheet file written by the export with readers that are not the program's own
(openpyxl for xlsx; zipfile and ElementTree for ods) and prints what it found as JSON:

  {"sheets": [{"name", "protected", "password_ok", "objects_locked", "scenarios_locked" (xlsx only),
               "merged": ["A1:E1", ...],
               "widths": [...],
               "rows": [[{"text", "type", "fill", "h", "v", "wrap", "value", "format"}, ...]]}],
   "mimetype_first_stored": bool (ods only)}

A number's "type" is "n" and its "value" the number (a time: its hours in ods, its days in
xlsx); "format" is its number format: xlsx's format code, or for ods the texts and parts of its
data style in order ("0.0", ":", "mm", "h", or a text), joined.

Column widths are characters for xlsx and millimetres for ods. Usage: read_workbook.py FILE PASSWORD
"""
import base64
import datetime
import hashlib
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET


def column_letter(index):
    letters = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def read_xlsx(path, password):
    import openpyxl
    from openpyxl.utils.protection import hash_password

    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        # openpyxl keeps no format for the cells a merged range covers; a spreadsheet shows the
        # whole range as its first cell, so they are read as that cell's format.
        anchors = {}
        for r in ws.merged_cells.ranges:
            for row in range(r.min_row, r.max_row + 1):
                for col in range(r.min_col, r.max_col + 1):
                    anchors[(row, col)] = ws.cell(r.min_row, r.min_col)
        rows = []
        for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
            cells = []
            for cell in row:
                c = anchors.get((cell.row, cell.column), cell)
                value = cell.value
                # A time the format shows as hours and minutes comes back as a timedelta: the
                # file holds it in days.
                is_number = cell.data_type == "n"
                if isinstance(value, datetime.timedelta):
                    value = value.total_seconds() / 86400
                    is_number = True
                fill = None
                if c.fill is not None and c.fill.fill_type == "solid":
                    fill = str(c.fill.fgColor.rgb)[-6:].lower()
                cells.append({
                    "text": value,
                    "type": "text" if cell.data_type == "s" or cell.value is None
                    else "n" if is_number else cell.data_type,
                    "fill": fill,
                    "h": c.alignment.horizontal,
                    "v": c.alignment.vertical,
                    "wrap": bool(c.alignment.wrap_text),
                    "value": value if is_number else None,
                    "format": cell.number_format if is_number else None,
                })
            rows.append(cells)
        widths = [None] * ws.max_column
        for dim in ws.column_dimensions.values():
            for col in range(dim.min, min(dim.max, ws.max_column) + 1):
                widths[col - 1] = dim.width
        sheets.append({
            "name": ws.title,
            "protected": bool(ws.protection.sheet),
            "password_ok": ws.protection.password == hash_password(password),
            "objects_locked": bool(ws.protection.objects),
            "scenarios_locked": bool(ws.protection.scenarios),
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": widths,
            "rows": rows,
        })
    return {"sheets": sheets}


NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def paragraph_text(p):
    out = p.text or ""
    for child in p:
        if child.tag == q("text", "s"):
            out += " " * int(child.get(q("text", "c"), "1"))
        elif child.tag == q("text", "line-break"):
            out += "\n"
        elif child.tag == q("text", "tab"):
            out += "\t"
        else:
            out += paragraph_text(child)
        out += child.tail or ""
    return out


def to_mm(length):
    for unit, factor in (("mm", 1.0), ("cm", 10.0), ("in", 25.4), ("pt", 25.4 / 72)):
        if length.endswith(unit):
            return float(length[: -len(unit)]) * factor
    raise ValueError(length)


def duration_hours(text):
    """An ISO 8601 duration as "PT5H07M00S" in hours."""
    match = re.fullmatch(r"P(?:(\d+)D)?T(?:(\d+)H)?(?:(\d+)M)?(?:([\d.]+)S)?", text)
    days, hours, minutes, seconds = (float(g) if g else 0.0 for g in match.groups())
    return days * 24 + hours + minutes / 60 + seconds / 3600


def read_ods(path, password):
    with zipfile.ZipFile(path) as z:
        first = z.infolist()[0]
        mimetype_ok = (first.filename == "mimetype" and first.compress_type == zipfile.ZIP_STORED
                       and z.read("mimetype") == b"application/vnd.oasis.opendocument.spreadsheet")
        manifest = ET.fromstring(z.read("META-INF/manifest.xml"))
        content = ET.fromstring(z.read("content.xml"))
    del manifest
    # The data styles as their parts in order: a number with its decimals, hours, minutes, texts.
    data_styles = {}
    for kind in ("number-style", "time-style"):
        for d in content.iter(q("number", kind)):
            parts = []
            for part in d:
                if part.tag == q("number", "number"):
                    parts.append("0." + "0" * int(part.get(q("number", "decimal-places"), "0"))
                                 if part.get(q("number", "decimal-places"), "0") != "0" else "0")
                elif part.tag == q("number", "hours"):
                    parts.append("h")
                elif part.tag == q("number", "minutes"):
                    parts.append("mm" if part.get(q("number", "style")) == "long" else "m")
                elif part.tag == q("number", "text"):
                    parts.append(part.text or "")
            data_styles[d.get(q("style", "name"))] = "".join(parts)
    styles = {}
    for s in content.iter(q("style", "style")):
        cell = s.find("style:table-cell-properties", NS)
        par = s.find("style:paragraph-properties", NS)
        col = s.find("style:table-column-properties", NS)
        styles[s.get(q("style", "name"))] = {
            "fill": (cell.get(q("fo", "background-color")) or "")[1:].lower() or None
            if cell is not None else None,
            "h": par.get(q("fo", "text-align")) if par is not None else None,
            # Both readers' words for centred: openpyxl says "center" either way.
            "v": {"middle": "center"}.get(cell.get(q("style", "vertical-align")))
            if cell is not None else None,
            "wrap": cell is not None and cell.get(q("fo", "wrap-option")) == "wrap",
            "width": to_mm(col.get(q("style", "column-width"))) if col is not None else None,
            "format": data_styles.get(s.get(q("style", "data-style-name"))),
        }
    key = base64.b64encode(hashlib.sha256(password.encode("utf-8")).digest()).decode()
    sheets = []
    for t in content.iter(q("table", "table")):
        widths, defaults = [], []
        for c in t.findall("table:table-column", NS):
            n = int(c.get(q("table", "number-columns-repeated"), "1"))
            widths += [styles[c.get(q("table", "style-name"))]["width"]] * n
            defaults += [c.get(q("table", "default-cell-style-name"))] * n
        rows, merged = [], []
        for r, row in enumerate(t.findall("table:table-row", NS)):
            cells = []
            for c in row:
                n = int(c.get(q("table", "number-columns-repeated"), "1"))
                style = styles.get(c.get(q("table", "style-name")) or defaults[len(cells)], {})
                covered = c.tag == q("table", "covered-table-cell")
                paragraphs = c.findall("text:p", NS)
                text = "\n".join(paragraph_text(p) for p in paragraphs) if paragraphs else None
                span = int(c.get(q("table", "number-columns-spanned"), "1"))
                if span > 1:
                    merged.append("%s%d:%s%d" % (column_letter(len(cells)), r + 1,
                                                 column_letter(len(cells) + span - 1), r + 1))
                value_type = c.get(q("office", "value-type"))
                value = None
                if value_type == "float":
                    value = float(c.get(q("office", "value")))
                elif value_type == "time":
                    value = duration_hours(c.get(q("office", "time-value")))
                for _ in range(n):
                    cells.append({
                        "text": None if covered else text,
                        "type": "text" if text is None or value_type == "string"
                        else "n" if value is not None else "other",
                        "fill": style.get("fill"),
                        "h": style.get("h"),
                        "v": style.get("v"),
                        "wrap": style.get("wrap", False),
                        "value": value,
                        "format": style.get("format") if value is not None else None,
                    })
            rows.append(cells)
        sheets.append({
            "name": t.get(q("table", "name")),
            "protected": t.get(q("table", "protected")) == "true",
            "password_ok": t.get(q("table", "protection-key")) == key and
            t.get(q("table", "protection-key-digest-algorithm")) ==
            "http://www.w3.org/2000/09/xmldsig#sha256",
            "merged": sorted(merged),
            "widths": widths,
            "rows": rows,
        })
    return {"sheets": sheets, "mimetype_first_stored": mimetype_ok}


def main():
    path, password = sys.argv[1], sys.argv[2]
    result = read_xlsx(path, password) if path.endswith(".xlsx") else read_ods(path, password)
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
