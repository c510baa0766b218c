"""Reads an .xlsx workbook with openpyxl (an independent reader) and prints what the export tests check,
as JSON: per sheet the merged ranges, row heights of rows 1 and 2, and every cell with its value, type,
number format and boldness."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            cells[cell.coordinate] = {
                "value": cell.value,
                "type": "number" if isinstance(cell.value, (int, float)) else "text",
                "format": cell.number_format,
                "bold": bool(cell.font and cell.font.b),
            }
    sheets.append({
        "name": sheet.title,
        "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
        "heights": [sheet.row_dimensions[1].height, sheet.row_dimensions[2].height],
        "widths": {k: v.width for k, v in sheet.column_dimensions.items()},
        "cells": cells,
    })
json.dump(sheets, sys.stdout, ensure_ascii=False)
