"""Checks a table that a program has closed: its header's last-update date, and that it is
whole (the size the header promises, every record readable by python3-dbf and dbfread).
usage: check_closed.py TABLE YYYY-MM-DD"""
import datetime
import os
import struct
import sys

import dbf
import dbfread

path, expected = sys.argv[1], datetime.date.fromisoformat(sys.argv[2])
with open(path, "rb") as f:
    header = f.read(12)
year, month, day = header[1], header[2], header[3]
count, header_len, record_len = struct.unpack("<IHH", header[4:12])
problems = []
stored = datetime.date(1900 + year, month, day)
if stored != expected:
    problems.append(f"header date {stored}, expected {expected}")
size = os.path.getsize(path)
if size not in (header_len + count * record_len, header_len + count * record_len + 1):
    problems.append(f"size {size} for {count} records of {record_len} bytes")
table = dbf.Table(path)
table.open(dbf.READ_ONLY)
if len(table) != count or sum(1 for _ in table) != count:
    problems.append(f"python3-dbf reads {len(table)} records, the header says {count}")
table.close()
reader = dbfread.DBF(path, encoding="cp437", load=True)
if len(reader.records) + len(reader.deleted) != count:
    problems.append("dbfread does not read every record")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
