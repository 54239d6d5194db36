"""Prints the stripped NAME of the first record of a table in the order of one character
field (byte order, then record number, as an index on that field keeps equal keys), read
with python3-dbf (another program's reader).
usage: first_in_order.py TABLE FIELD"""
import sys

import dbf

table = dbf.Table(sys.argv[1])
table.open(dbf.READ_ONLY)
field = sys.argv[2].lower()
rows = [(record[field].encode("cp437"), dbf.recno(record), record.name.strip())
        for record in table]
table.close()
print(min(rows)[2])
