"""Prints the record number and stripped NAME of every record of a table whose NAME starts
with a text, read with python3-dbf (another program's reader).
usage: read_field.py TABLE PREFIX"""
import sys

import dbf

table = dbf.Table(sys.argv[1])
table.open(dbf.READ_ONLY)
for record in table:
    name = record.name.strip()
    if name.startswith(sys.argv[2]):
        print(dbf.recno(record) + 1, name)
table.close()
