"""Reads back what the copy and the append of the terminal test wrote, with other programs'
readers.

usage: check_transfer.py copy SOURCE COPY CITY
         COPY, read with python3-dbf, holds exactly the records of SOURCE whose CITY is CITY,
         in the order of an index on NAME (NAME, then record number), with every field, the
         memo texts and the deletion marks; prints how many.
       check_transfer.py append BEFORE COPY GROWN
         GROWN, read with dbfread, holds the records of BEFORE and those of COPY, live and
         deleted alike (memo texts included); prints how many records it has."""
import collections
import sys

import dbf
import dbfread


def plain(value):
    return value.rstrip() if isinstance(value, str) else value


def with_dbf(path):
    """(deleted, fields) of every record, in record order, by python3-dbf."""
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    rows = [(dbf.is_deleted(r), tuple(plain(v) for v in r)) for r in table]
    table.close()
    return rows


def with_dbfread(path):
    """A multiset of (deleted, fields) of every record, by dbfread."""
    table = dbfread.DBF(path, load=True)
    rows = collections.Counter()
    for deleted, records in ((False, table.records), (True, table.deleted)):
        for r in records:
            rows[(deleted, tuple(plain(v) for v in r.values()))] += 1
    return rows


def main():
    mode = sys.argv[1]
    if mode == "copy":
        source, copy, city = sys.argv[2:5]
        rows = with_dbf(source)
        names = [f.lower() for f in dbf.Table(source).field_names]
        name_at, city_at = names.index("name"), names.index("city")
        order = sorted(range(len(rows)), key=lambda n: (rows[n][1][name_at], n))
        want = [rows[n] for n in order if rows[n][1][city_at] == city]
        got = with_dbf(copy)
        if got != want:
            sys.exit("copy differs: %d records, %d wanted" % (len(got), len(want)))
        if not any(r[1][names.index("notes")] for r in got):
            sys.exit("no memo text among the copied records")
        print(len(got))
    elif mode == "append":
        before, copy, grown = sys.argv[2:5]
        want = with_dbfread(before) + with_dbfread(copy)
        got = with_dbfread(grown)
        if got != want:
            sys.exit("grown table differs from the old one and the copy")
        print(sum(got.values()))
    else:
        sys.exit("unknown mode " + mode)


main()
