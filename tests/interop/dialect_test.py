"""Tables of the other dialects (Visual FoxPro, FoxPro 2, dBase IV, dBase III with F fields):
quorvel-db info, dump, check, edit and index on tables python3-dbf wrote and on byte-built
ones, each compared with what dbfread reads, and the edited tables read back by dbfread and
python3-dbf. Run by CTest as:
/usr/bin/python3 dialect_test.py --db EXE --fixtures DIR DialectTest.test_X
"""
import csv
import datetime
import decimal
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import dbf
import dbfread

DB = None
FIXTURES = None


def dbfread_rows(path, encoding=None):
    table = dbfread.DBF(path, ignore_missing_memofile=True, encoding=encoding, load=True)
    return [(False, dict(r)) for r in table.records] + [(True, dict(r)) for r in table.deleted]


def rows_in_order(path):
    """Every record in record order as python3-dbf reads it: (deleted, {NAME: value})."""
    table = dbf.Table(path)
    table.open()
    try:
        names = [n.upper() for n in table.field_names]
        return [(dbf.is_deleted(r), {n: (v.rstrip() if isinstance(v, str) else v) for n, v in zip(names, r)}) for r in table]
    finally:
        table.close()


def dump_value(value):
    """The text quorvel-db dump writes for a value dbfread gives."""
    if value is None:
        return None  # blank in the dump, whatever the width
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%dT%H:%M:%S")
    if isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    return value


def same(dumped, value):
    if value is None:
        return dumped.strip() in ("", "?")
    if isinstance(value, (bool, datetime.date)):
        return dumped == dump_value(value)
    if isinstance(value, decimal.Decimal):
        return decimal.Decimal(dumped) == value
    if isinstance(value, (int, float)):
        return float(dumped) == float(value)
    return dumped.rstrip() == value


def dbase4_table(path, version, flags=0):
    """A dBase IV table built byte by byte: NAME C(8), LENGTH F(12,3), N N(4,0), SEEN D."""
    fields = [(b"NAME", b"C", 8, 0), (b"LENGTH", b"F", 12, 3), (b"N", b"N", 4, 0), (b"SEEN", b"D", 8, 0)]
    rows = [(b" ", b"oslo", 123.5, 1, b"20240131"), (b"*", b"bergen", -0.125, 2, b"        "),
            (b" ", b"tromso", 1e6, 3, b"19991231")]
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    head = struct.pack("<BBBBIHH", version, 124, 1, 2, len(rows), header_length, record_length)
    head += b"\0" * 16 + bytes([flags, 0x57]) + b"\0\0"
    for name, kind, width, decimals in fields:
        head += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([width, decimals]) + b"\0" * 14
    head += b"\x0d"
    body = b""
    for mark, name, length, n, seen in rows:
        body += mark + name.ljust(8) + (b"%12.3f" % length) + (b"%4d" % n) + seen
    with open(path, "wb") as out:
        out.write(head + body + b"\x1a")


class DialectTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvdialect")
        self.addCleanup(shutil.rmtree, self.dir)
        for name in os.listdir(FIXTURES):
            shutil.copy(os.path.join(FIXTURES, name), self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def db(self, *args, stdin=None):
        return subprocess.run([DB] + list(args), capture_output=True, check=False, input=stdin)

    def ok(self, *args, stdin=None):
        result = self.db(*args, stdin=stdin)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result.stdout.decode("utf-8")

    def dumped(self, name, *options):
        rows = list(csv.reader(io.StringIO(self.ok("dump", self.path(name), *options), newline="")))
        return rows[0], rows[1:]

    def assert_dump_is_dbfread(self, name, encoding=None):
        header, rows = self.dumped(name)
        expected = dbfread_rows(self.path(name), encoding)
        self.assertEqual(len(rows), len(expected))
        live = [r for r in rows if r[0] == ""]
        gone = [r for r in rows if r[0] == "*"]
        for got, (deleted, values) in zip(live + gone, [e for e in expected if not e[0]] + [e for e in expected if e[0]]):
            for field, text in zip(header[1:], got[1:]):
                if field == "_NULLFLAGS":
                    continue
                self.assertTrue(same(text, values[field]), (name, field, text, values[field]))

    def test_VisualFoxProTableDumpsInfoAndChecksAsDbfreadReadsIt(self):
        self.assert_dump_is_dbfread("VFPSALES.DBF", "cp1252")
        info = self.ok("info", self.path("VFPSALES.DBF"))
        self.assertIn("Version:     0x30 (Visual FoxPro)", info)
        self.assertIn("Field types: C N D L M F I Y T B", info)
        self.assertNotIn("Read-only", info)
        self.assertIn("STAMP       T        8", info)
        self.assertIn("4 records, sound", self.ok("check", self.path("VFPSALES.DBF")))

    def test_JsonLinesAndSqlOfTheNewTypes(self):
        import json
        import sqlite3
        rows = rows_in_order(self.path("VFPSALES.DBF"))
        lines = self.ok("dump", self.path("VFPSALES.DBF"), "--format", "jsonl").splitlines()
        for line, (deleted, values) in zip(lines, rows):
            got = json.loads(line, parse_float=decimal.Decimal)
            self.assertEqual(got["_deleted"], deleted)
            self.assertEqual(got["QTY"], values["QTY"])
            self.assertEqual(got["PRICE"], values["PRICE"])
            self.assertEqual(float(got["RATIO"]), values["RATIO"])
            stamp = values["STAMP"]
            self.assertEqual(got["STAMP"], stamp.strftime("%Y-%m-%dT%H:%M:%S") if stamp else None)
        self.assertEqual(len(lines), len(rows))
        db = sqlite3.connect(":memory:")
        db.executescript(self.ok("dump", self.path("VFPSALES.DBF"), "--format", "sql"))
        self.assertEqual(db.execute("SELECT qty, stamp FROM vfpsales ORDER BY qty").fetchall(),
                         [(-2147483647, "2000-02-29T00:00:00"), (-7, None), (42, "2024-05-06T07:08:09"),
                          (2147483646, "1999-12-31T23:59:59")])

    def test_ConditionsOverTheNewTypes(self):
        rows = rows_in_order(self.path("VFPSALES.DBF"))
        cases = [("QTY > 0", lambda r: r["QTY"] > 0),
                 ("PRICE >= 12.3456", lambda r: r["PRICE"] >= decimal.Decimal("12.3456")),
                 ("RATIO < 1", lambda r: r["RATIO"] < 1),
                 ("AMT < 0", lambda r: (r["AMT"] or 0) < 0),
                 ("STAMP >= '2000'", lambda r: r["STAMP"] is not None and r["STAMP"].year >= 2000),
                 ("LEFT(STAMP, 10) = '1999-12-31'", lambda r: r["STAMP"] is not None and r["STAMP"].date() == datetime.date(1999, 12, 31)),
                 ("QTY * 2 + PRICE = 84 + 12.3456", lambda r: r["QTY"] == 42)]
        for condition, keep in cases:
            with self.subTest(condition=condition):
                _, got = self.dumped("VFPSALES.DBF", "--for", condition)
                self.assertEqual([r[2] for r in got], [str(r["QTY"]) for d, r in rows if keep(r)])

    def test_EditedVisualFoxProTableReadsBackInDbfreadAndPythonDbf(self):
        t = self.path("VFPSALES.DBF")
        script = "\n".join([
            "set 1 QTY 100", "set 1 PRICE -1234.5678", 'set 2 STAMP "2023-12-31 23:59:58"',
            "set 3 RATIO 0.000125", "set 4 AMT 99.99", "recall 2", "delete 4",
            "append NAME new QTY -5 PRICE 0.0001 STAMP 2001-02-03T04:05:06 RATIO 0.000000000000001 BORN 20010203 OK T",
            "set 1 QTY 2.5", "set 1 STAMP 2024-13-01", "set 1 QTY 2147483648"]) + "\n"
        result = self.db("edit", t, stdin=script.encode())
        self.assertEqual(result.returncode, 1)  # the last three lines are refused
        out = result.stdout.decode().splitlines()
        self.assertEqual(out[:8], ["ok 1", "ok 1", "ok 2", "ok 3", "ok 4", "ok 2", "ok 4", "ok 5"])
        self.assertTrue(all(line.startswith("error: ") for line in out[8:]), out[8:])
        rows = dbfread.DBF(t, ignore_missing_memofile=True, encoding="cp1252", load=True)
        live = [dict(r) for r in rows.records]
        self.assertEqual([r["QTY"] for r in live], [100, -7, 2147483646, -5])
        self.assertEqual(live[0]["PRICE"], decimal.Decimal("-1234.5678"))
        self.assertEqual(live[1]["STAMP"], datetime.datetime(2023, 12, 31, 23, 59, 58))
        self.assertEqual(live[2]["RATIO"], 0.000125)
        self.assertEqual(live[3], {"NAME": "new", "QTY": -5, "PRICE": decimal.Decimal("0.0001"),
                                   "STAMP": datetime.datetime(2001, 2, 3, 4, 5, 6), "RATIO": 1e-15,
                                   "AMT": None, "BORN": datetime.date(2001, 2, 3), "OK": True})
        self.assertEqual([dict(r)["AMT"] for r in rows.deleted], [99.99])
        table = dbf.Table(t)
        table.open()
        self.assertEqual([(r.qty, dbf.is_deleted(r)) for r in table], [(100, False), (-7, False), (2147483646, False), (-2147483647, True), (-5, False)])
        self.assertEqual(table[4].stamp, datetime.datetime(2001, 2, 3, 4, 5, 6))
        table.close()
        self.assert_dump_is_dbfread("VFPSALES.DBF", "cp1252")
        self.ok("pack", t)
        self.assertEqual([dict(r)["QTY"] for r in dbfread.DBF(t, ignore_missing_memofile=True, encoding="cp1252")], [100, -7, 2147483646, -5])
        self.assertIn("4 records, sound", self.ok("check", t))

    def test_ImportIntoAVisualFoxProTableLeavesUnsetBinaryFieldsEmpty(self):
        t = self.path("VFPSALES.DBF")
        result = self.db("import", t, "--append", stdin=b"NAME,AMT,QTY\nnew,1.5,9\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        last = dbfread.DBF(t, ignore_missing_memofile=True, encoding="cp1252", load=True).records[-1]
        self.assertEqual(dict(last), {"NAME": "new", "QTY": 9, "PRICE": decimal.Decimal(0), "STAMP": None,
                                      "RATIO": 0.0, "AMT": 1.5, "BORN": None, "OK": None})

    def test_IndexesOverTheNewTypes(self):
        t = self.path("VFPSALES.DBF")
        rows = [r for d, r in rows_in_order(t)]  # sorted() keeps record order among equal keys
        cases = [("QTY", lambda r: r["QTY"]), ("PRICE", lambda r: r["PRICE"]),
                 ("STAMP", lambda r: r["STAMP"] or datetime.datetime.min),
                 ("AMT", lambda r: r["AMT"] or 0), ("BORN", lambda r: r["BORN"] or datetime.date.min)]
        for key, order in cases:
            with self.subTest(key=key):
                ntx = self.path(key + ".NTX")
                self.ok("index", t, key, ntx)
                _, got = self.dumped("VFPSALES.DBF", "--index", ntx)
                self.assertEqual([int(r[2]) for r in got], [r["QTY"] for r in sorted(rows, key=order)])
                self.assertIn("every record once", self.ok("check", t, ntx))
        # An edit through the index keeps it current.
        self.ok("edit", t, "--index", self.path("QTY.NTX"), stdin=b"set 1 QTY -100\nappend QTY 7 NAME x\n")
        self.assertIn("every record once", self.ok("check", t, self.path("QTY.NTX")))

    def test_WhatCannotBeWrittenBackIsReadButNotChanged(self):
        null = self.path("VFPNULL.DBF")
        self.assertIn("Read-only:   field NAME has null flags", self.ok("info", null))
        _, rows = self.dumped("VFPNULL.DBF")
        self.assertEqual([r[2] for r in rows], ["1", "2"])
        before = open(null, "rb").read()
        out = self.db("edit", null, stdin=b"set 1 QTY 5\ndelete 1\n").stdout.decode()
        self.assertEqual(out.count("opened read-only: field NAME has null flags"), 2, out)
        self.assertNotEqual(self.db("pack", null).returncode, 0)
        self.assertEqual(open(null, "rb").read(), before)
        # A production index flag (byte 28) on a table that is otherwise sound.
        flagged = self.path("FLAGGED.DBF")
        dbase4_table(flagged, 0x04, flags=0x01)
        self.assertIn("production index (.MDX)", self.ok("info", flagged))
        self.assertIn("read-only", self.ok("check", flagged))
        self.assertIn("opened read-only", self.db("edit", flagged, stdin=b"delete 1\n").stdout.decode())

    def test_FoxProTableWithItsFptDumpsEditsAndPacks(self):
        fp = self.path("FPNOTES.DBF")
        self.assert_dump_is_dbfread("FPNOTES.DBF")
        self.assertIn("FoxPro 2 with memo file", self.ok("info", fp))
        self.ok("edit", fp, stdin=b"set 1 AMT -2.25\nset 1 NOTE \"a longer note\"\nappend NAME y AMT 3 NOTE second\n")
        self.ok("pack", fp)
        self.assertEqual([(r["NAME"], r["AMT"], r["NOTE"]) for r in dbfread.DBF(fp)],
                         [("x", -2.25, "a longer note"), ("y", 3.0, "second")])
        self.assertEqual([(r["AMT"], r["NOTE"]) for _, r in rows_in_order(fp)], [(-2.25, "a longer note"), (3.0, "second")])
        self.assertIn("2 records, sound", self.ok("check", fp))

    def test_DBaseIVAndFFieldsOfDBaseIIITables(self):
        for version in (0x04, 0x03):
            with self.subTest(version=version):
                t = self.path("D%d.DBF" % version)
                dbase4_table(t, version)
                self.assert_dump_is_dbfread(os.path.basename(t))
                self.assertIn("dBase IV" if version == 0x04 else "dBase III", self.ok("info", t))
                self.ok("edit", t, stdin=b"set 1 LENGTH -42.25\nappend NAME new LENGTH 7.125 N 4\n")
                self.ok("pack", t)
                self.assertEqual(open(t, "rb").read(1)[0], version)
                self.assertEqual([(r["NAME"], r["LENGTH"]) for r in dbfread.DBF(t)],
                                 [("oslo", -42.25), ("tromso", 1e6), ("new", 7.125)])
                if version == 0x03:  # python3-dbf reads no 0x04 table
                    self.assertEqual([float(r["LENGTH"]) for _, r in rows_in_order(t)], [-42.25, 1e6, 7.125])
                self.ok("index", t, "LENGTH", self.path("L.NTX"))
                _, got = self.dumped(os.path.basename(t), "--index", self.path("L.NTX"))
                self.assertEqual([r[1].strip() for r in got], ["oslo", "new", "tromso"])
                self.assertIn("sound", self.ok("check", t))


if __name__ == "__main__":
    argv = sys.argv[1:]
    DB = argv[argv.index("--db") + 1]
    FIXTURES = argv[argv.index("--fixtures") + 1]
    rest = [a for i, a in enumerate(argv) if a not in ("--db", "--fixtures") and (i == 0 or argv[i - 1] not in ("--db", "--fixtures"))]
    unittest.main(argv=[sys.argv[0]] + rest)
