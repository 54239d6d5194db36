"""What the browse keys should show on a table, worked out with python3-dbf (another
program's reader), in record numbers.
usage: browse_oracle.py TABLE find TEXT     records whose character or memo fields hold TEXT,
                                            without regard to case
       browse_oracle.py TABLE sorted FIELD  records by FIELD, then by record number
       browse_oracle.py TABLE descending FIELD   by FIELD downwards, then by record number
       browse_oracle.py TABLE field RECNO FIELD   the field's value, stripped"""
import sys

import dbf

table = dbf.Table(sys.argv[1])
table.open(dbf.READ_ONLY)
what = sys.argv[2]
if what == "find":
    text = sys.argv[3].lower()
    names = [n for n in table.field_names if table.field_info(n).field_type in (dbf.CHAR, dbf.MEMO)]
    for record in table:
        if any(text in (record[n] or "").lower() for n in names):
            print(dbf.recno(record) + 1)
elif what in ("sorted", "descending"):
    keyed = [(record[sys.argv[3].lower()].rstrip(), dbf.recno(record) + 1) for record in table]
    # The sort is stable: among equal keys the record numbers stay rising either way.
    for _, recno in sorted(keyed, key=lambda k: k[0], reverse=what == "descending"):
        print(recno)
elif what == "field":
    print(str(table[int(sys.argv[3]) - 1][sys.argv[4].lower()]).strip())
table.close()
