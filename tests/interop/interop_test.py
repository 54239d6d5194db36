"""Interoperability of the engine with Debian's python3-dbf and python3-dbfread.

Rows are the single source of truth: each test builds its rows here, has one side write
them, and checks what the other side reads against the same rows.
Run by CTest as: /usr/bin/python3 interop_test.py --engine EXE --db EXE InteropTest.test_X
"""
import csv
import datetime
import io
import os
import shutil
import signal
import subprocess
import struct
import sys
import tempfile
import unittest

import dbf
import dbfread

ENGINE = DB = None
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "xbase")
FIELDS = "NAME C(20); AMOUNT N(10,2); QTY N(5,0); SINCE D; ACTIVE L; NOTES M"
ENCODING = "cp437"

# deleted, name, amount, qty, date or None, logical, memo
ROWS = [
    (False, "ALICE SMITH", 1234.5, 7, datetime.date(2026, 12, 22), True, "first line\r\nsecond line"),
    (True, "BÖRGE ÅSTRÖM", -0.25, -12, None, False, ""),
    (False, "", 0.0, 0, datetime.date(1999, 1, 31), True, "x" * 1500),
    (False, "TAB\tAND, COMMA \"Q\"", 99999.99, 99999, datetime.date(2000, 2, 29), False, "one block"),
    (True, "DELETED WITH MEMO", 1.0, 1, datetime.date(1970, 1, 1), True, "kept in the backup only"),
]


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            c = {"t": "\t", "r": "\r", "n": "\n"}.get(text[i], text[i])
        out.append(c)
        i += 1
    return "".join(out)


def engine_row(row):
    deleted, name, amount, qty, date, logical, memo = row
    cols = ["*" if deleted else "", name, "%.2f" % amount, "%d" % qty,
            date.strftime("%Y%m%d") if date else "", "T" if logical else "F", memo]
    return "\t".join(escape(c) for c in cols)


def run(*args, stdin=None):
    result = subprocess.run(args, input=stdin, capture_output=True, check=False)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (args, result.returncode, result.stderr.decode(ENCODING)))
    return result.stdout


class InteropTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvinterop")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_with_python_dbf(self, name, rows):
        table = dbf.Table(self.path(name), FIELDS, dbf_type="db3", codepage=ENCODING)
        table.open(mode=dbf.READ_WRITE)
        for deleted, *values in rows:
            table.append(tuple(values))
            if deleted:
                dbf.delete(table[-1])
        table.close()

    def check_dbfread(self, name, rows):
        table = dbfread.DBF(self.path(name), encoding=ENCODING, char_decode_errors="strict", load=True)
        live = [r for r in rows if not r[0]]
        gone = [r for r in rows if r[0]]
        self.assertEqual([f.name for f in table.fields], ["NAME", "AMOUNT", "QTY", "SINCE", "ACTIVE", "NOTES"])
        def values(record):  # dbfread gives None for a memo field that holds no block
            return [v if v is not None or k != "NOTES" else "" for k, v in record.items()]
        for got, want in zip(table.records, live):
            self.assertEqual(values(got), list(want[1:]))
        for got, want in zip(table.deleted, gone):
            self.assertEqual(values(got), list(want[1:]))
        self.assertEqual((len(table.records), len(table.deleted)), (len(live), len(gone)))

    def check_python_dbf(self, name, rows):
        table = dbf.Table(self.path(name), codepage=ENCODING)
        table.open(mode=dbf.READ_ONLY)
        self.assertEqual(len(table), len(rows))
        for record, want in zip(table, rows):
            deleted, name_, amount, qty, date, logical, memo = want
            self.assertEqual(dbf.is_deleted(record), deleted)
            self.assertEqual(record.name.rstrip(), name_)
            self.assertAlmostEqual(record.amount, amount)
            self.assertEqual(record.qty, qty)
            self.assertEqual(record.since, date if date else None)
            self.assertEqual(bool(record.active), logical)
            self.assertEqual(record.notes.rstrip("\x00"), memo)
        table.close()

    def engine_read(self, name):
        out = run(ENGINE, "read", self.path(name)).decode(ENCODING)
        rows = []
        for line in out.splitlines():
            d, n, a, q, s, l, m = [unescape(c) for c in line.split("\t")]
            rows.append((d == "*", n, float(a), int(float(q)),
                         datetime.datetime.strptime(s, "%Y%m%d").date() if s else None, l == "T", m))
        return rows

    def test_EngineToPython(self):
        stdin = "\n".join(engine_row(r) for r in ROWS).encode(ENCODING) + b"\n"
        run(ENGINE, "write", self.path("ENGINE.DBF"), stdin=stdin)
        self.check_dbfread("ENGINE.DBF", ROWS)
        self.check_python_dbf("ENGINE.DBF", ROWS)
        # Appends by python3-dbf to a table the engine wrote land where the engine reads them.
        table = dbf.Table(self.path("ENGINE.DBF"), codepage=ENCODING)
        table.open(mode=dbf.READ_WRITE)
        table.append(("ADDED BY DBF", 5.5, 5, datetime.date(2025, 5, 5), True, "dbf memo"))
        table.close()
        added = (False, "ADDED BY DBF", 5.5, 5, datetime.date(2025, 5, 5), True, "dbf memo")
        self.assertEqual(self.engine_read("ENGINE.DBF"), ROWS + [added])

    def test_PythonToEngine(self):
        self.write_with_python_dbf("PY.DBF", ROWS)
        self.assertEqual(self.engine_read("PY.DBF"), ROWS)

    def test_QuorvelDbOnPythonTables(self):
        self.write_with_python_dbf("PY.DBF", ROWS)
        info = run(DB, "info", self.path("PY.DBF")).decode(ENCODING)
        self.assertIn("Records:     5", info)
        self.assertIn("0x83", info)
        for line in ["1  NAME        C       20    0", "2  AMOUNT      N       10    2",
                     "4  SINCE       D        8    0", "6  NOTES       M       10    0"]:
            self.assertIn(line, info)

        dump = run(DB, "dump", self.path("PY.DBF")).decode("utf-8")
        self.assertIn("\r\n", dump)
        parsed = list(csv.reader(io.StringIO(dump, newline="")))
        self.assertEqual(parsed[0], ["DELETED", "NAME", "AMOUNT", "QTY", "SINCE", "ACTIVE", "NOTES"])
        raw = dbfread.DBF(self.path("PY.DBF"), encoding=ENCODING, raw=True, load=True)
        stored = [(False, r) for r in raw.records] + [(True, r) for r in raw.deleted]
        by_name = {r["NAME"]: (d, r) for d, r in stored}
        self.assertEqual(len(parsed), 1 + len(ROWS))
        for row, want in zip(parsed[1:], ROWS):
            deleted, record = by_name[want[1].ljust(20).encode(ENCODING)]
            self.assertEqual(row[0], "*" if want[0] else "")
            self.assertEqual(deleted, want[0])
            # the field text as stored, and the memo's text
            self.assertEqual(row[1:6], [record[k].decode(ENCODING) for k in ["NAME", "AMOUNT", "QTY", "SINCE", "ACTIVE"]])
            self.assertEqual(row[6], want[6])

        out = run(DB, "pack", self.path("PY.DBF")).decode(ENCODING)
        self.assertIn("3 records kept, 2 removed", out)
        live = [r for r in ROWS if not r[0]]
        self.check_dbfread("PY.DBF", live)
        self.check_python_dbf("PY.DBF", live)
        self.assertEqual(self.engine_read("PY.DBF"), live)

    def test_Demo(self):
        run(DB, "demo", self.path("demo"))
        customers = dbfread.DBF(self.path("demo/CUSTOMER.DBF"), encoding=ENCODING, load=True)
        types = {f.name: (f.type, f.length, f.decimal_count) for f in customers.fields}
        self.assertEqual(sorted(t[0] for t in types.values()), sorted("NCCNDLM"))
        self.assertEqual(types["BALANCE"], ("N", 10, 2))
        total = len(customers.records) + len(customers.deleted)
        self.assertGreaterEqual(total, 200)
        self.assertGreater(len(customers.deleted), 0)
        self.assertTrue(any(r["NOTES"] for r in customers.records))
        self.assertTrue(any(r["BALANCE"] % 1 for r in customers.records))
        orders = dbfread.DBF(self.path("demo/ORDERS.DBF"), encoding=ENCODING, load=True)
        self.assertGreater(len(orders.records), 0)
        ids = {r["CUSTNO"] for r in customers.records} | {r["CUSTNO"] for r in customers.deleted}
        self.assertTrue(all(r["CUSTNO"] in ids for r in orders.records))
        empty = dbfread.DBF(self.path("demo/EMPTY.DBF"), encoding=ENCODING, load=True)
        self.assertEqual(len(empty.records) + len(empty.deleted), 0)
        self.assertEqual(len(empty.fields), len(customers.fields))
        # Each index lists every record of its table (deleted ones too) in key order, ties in
        # record order (the running number `seq` follows it): what sorting the records gives.
        for table, ntx, key, seq in (("CUSTOMER.DBF", "CUSTNAME.NTX", "NAME", "CUSTNO"),
                                     ("ORDERS.DBF", "ORDCUST.NTX", "CUSTNO", "ORDERNO")):
            raw = dbfread.DBF(self.path("demo/" + table), encoding=ENCODING, raw=True, load=True)
            numeric = key != "NAME"
            order = lambda r: (float(r[key]) if numeric else r[key], int(r[seq]))
            expected = [r[key] for r in sorted(raw.records + raw.deleted, key=order)]
            dump = run(DB, "dump", self.path("demo/" + table), "--index",
                       self.path("demo/" + ntx)).decode("utf-8")
            rows = list(csv.DictReader(io.StringIO(dump, newline="")))
            self.assertEqual([r[key].encode(ENCODING) for r in rows], expected, ntx)

    def test_DemoRefusesADirectoryThatHoldsItsFiles(self):
        def snapshot(folder):
            return {n: open(os.path.join(folder, n), "rb").read() for n in sorted(os.listdir(folder))}
        run(DB, "demo", self.path("demo"))
        run(DB, "edit", self.path("demo/CUSTOMER.DBF"), stdin=b'set 1 NAME "MINE"\n')
        cases = [  # (the folder, what is in it before, the names the refusal gives)
            ("demo", None, "holds CUSTNAME.NTX, CUSTOMER.DBF, CUSTOMER.DBT, EMPTY.DBF, "),
            ("lower", {"orders.dbf": b"not a table", "notes.txt": b"mine"}, "holds orders.dbf;"),
            ("memo", {"Empty.Dbt": b"someone's memo"}, "holds Empty.Dbt;"),
        ]
        for folder, files, names in cases:
            with self.subTest(folder):
                if files is not None:
                    os.mkdir(self.path(folder))
                    for name, data in files.items():
                        with open(self.path(folder + "/" + name), "wb") as f:
                            f.write(data)
                before = snapshot(self.path(folder))
                result = subprocess.run([DB, "demo", self.path(folder)], capture_output=True)
                self.assertEqual(result.returncode, 1)
                self.assertIn(names, result.stderr.decode())
                self.assertIn("nothing written", result.stderr.decode())
                self.assertEqual(snapshot(self.path(folder)), before)
        rows = list(csv.reader(io.StringIO(run(DB, "dump", self.path("demo/CUSTOMER.DBF")).decode(),
                                           newline="")))
        self.assertEqual(rows[1][2].rstrip(), "MINE")
        # A folder with other files only takes the demo.
        os.mkdir(self.path("other"))
        open(self.path("other/README"), "w").close()
        run(DB, "demo", self.path("other"))
        self.assertIn("ORDCUST.NTX", os.listdir(self.path("other")))

    def test_FixtureOfAnotherWriter(self):
        for name in ("XBCUST.DBF", "XBCUST.DBT"):
            shutil.copy(os.path.join(FIXTURES, name), self.path(name))
        dump = run(DB, "dump", self.path("XBCUST.DBF")).decode("utf-8")
        rows = list(csv.reader(io.StringIO(dump, newline="")))
        raw = dbfread.DBF(self.path("XBCUST.DBF"), encoding=ENCODING, raw=True)
        text = dbfread.DBF(self.path("XBCUST.DBF"), encoding=ENCODING)
        self.assertEqual(rows[0], ["DELETED"] + raw.field_names)
        # dbfread gives live and deleted records apart; the dump keeps record order
        marks = []
        with open(self.path("XBCUST.DBF"), "rb") as f:
            data = f.read()
        for n in range(raw.header.numrecords):
            marks.append(data[raw.header.headerlen + n * raw.header.recordlen:][:1] == b"*")
        live, gone = iter(zip(raw.records, text.records)), iter(zip(raw.deleted, text.deleted))
        self.assertEqual(len(rows) - 1, len(marks))
        for row, deleted in zip(rows[1:], marks):
            stored, decoded = next(gone if deleted else live)
            self.assertEqual(row[0], "*" if deleted else "")
            for name, value in zip(raw.field_names, row[1:]):
                if name == "NOTES":
                    self.assertEqual(value, decoded[name] or "")
                else:
                    self.assertEqual(value, stored[name].decode(ENCODING))

    def dump_rows(self, name, *options, env=None):
        result = subprocess.run([DB, "dump", self.path(name)] + list(options), capture_output=True,
                                check=False, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_CodePages(self):
        # A table python3-dbf marks code page 1252: dump gives its text in UTF-8 (--raw the
        # bytes as stored), and --for takes its literals in UTF-8.
        names = ["Müller", "café €", "Ödön"]
        table = dbf.Table(self.path("W.DBF"), "NAME C(10)", dbf_type="db3", codepage="cp1252")
        table.open(mode=dbf.READ_WRITE)
        for n in names:
            table.append((n,))
        table.close()
        text = self.dump_rows("W.DBF").decode("utf-8")
        self.assertEqual([r[1].rstrip() for r in csv.reader(io.StringIO(text, newline=""))][1:], names)
        raw = self.dump_rows("W.DBF", "--raw")
        self.assertIn("café €".encode("cp1252"), raw)
        found = self.dump_rows("W.DBF", "--for", "'Müller' $ NAME").decode("utf-8")
        self.assertEqual([r[1].rstrip() for r in csv.reader(io.StringIO(found, newline=""))][1:], ["Müller"])
        # A literal the table's code page cannot hold is an error before any row.
        result = subprocess.run([DB, "dump", self.path("W.DBF"), "--for", "'Ж' $ NAME"], capture_output=True)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertIn(b"code page 1252", result.stderr)

        # An unmarked table is read as code page 437, or as QUORVEL_CODE_PAGE says.
        with open(self.path("W.DBF"), "r+b") as f:
            f.seek(29)
            f.write(b"\x00")
        self.assertIn("Müller".encode("cp1252").decode("cp437"), self.dump_rows("W.DBF").decode("utf-8"))
        env = dict(os.environ, QUORVEL_CODE_PAGE="1252")
        self.assertIn("Müller", self.dump_rows("W.DBF", env=env).decode("utf-8"))
        env["QUORVEL_CODE_PAGE"] = "utf8"
        result = subprocess.run([DB, "dump", self.path("W.DBF")], capture_output=True, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"QUORVEL_CODE_PAGE=utf8", result.stderr)

    def test_WideNumbersOfGdal(self):
        # GDAL stores a real number as N(24,15) (and marks the table 0x57, the ANSI code page).
        with open(self.path("REAL.csv"), "w") as f:
            f.write("NAME,AMOUNT\nAlpha,3.25\nBeta,-1234567.125\n")
        with open(self.path("REAL.csvt"), "w") as f:
            f.write('"String(10)","Real"\n')
        subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", self.path("out"), self.path("REAL.csv")],
                       check=True, capture_output=True)
        table = os.path.join("out", "REAL.dbf")
        self.assertEqual([(f.name, f.type, f.length, f.decimal_count) for f in dbfread.DBF(self.path(table)).fields][1],
                         ("AMOUNT", "N", 24, 15))
        self.assertIn("2  AMOUNT      N       24   15", run(DB, "info", self.path(table)).decode())
        run(DB, "check", self.path(table))
        rows = list(csv.reader(io.StringIO(self.dump_rows(table).decode("utf-8"), newline="")))
        self.assertEqual([r[2] for r in rows[1:]], ["       3.250000000000000", "-1234567.125000000000000"])
        # Read as numbers: a condition on the field, and an index on it in number order.
        self.assertEqual(len(list(csv.reader(io.StringIO(self.dump_rows(table, "--for", "AMOUNT < 0").decode(), newline="")))), 2)
        run(DB, "index", self.path(table), "AMOUNT", self.path("AMT.NTX"))
        ordered = list(csv.reader(io.StringIO(self.dump_rows(table, "--index", self.path("AMT.NTX")).decode(), newline="")))
        self.assertEqual([r[1].rstrip() for r in ordered[1:]], ["Beta", "Alpha"])
        run(DB, "check", self.path(table), self.path("AMT.NTX"))

    def test_KilledInTheMiddleOfABatch(self):
        run(ENGINE, "write", self.path("BATCH.DBF"), stdin=(engine_row(ROWS[0]) + "\n").encode(ENCODING))
        rows = [(i % 7 == 0, "B%07d" % i, i / 4, i % 1000, datetime.date(2020, 1, 1 + i % 28), i % 2 == 0,
                 "memo %d" % i if i % 3 == 0 else "") for i in range(60000)]
        stdin = "\n".join(engine_row(r) for r in rows).encode(ENCODING) + b"\n"
        proc = subprocess.run([ENGINE, "killed-batch", self.path("BATCH.DBF")], input=stdin, capture_output=True)
        self.assertEqual(proc.returncode, -signal.SIGKILL, proc.stderr)
        # The blocks written before the kill are whole records under a header that counts them.
        subprocess.run([DB, "check", self.path("BATCH.DBF")], check=True, capture_output=True)
        read = dbfread.DBF(self.path("BATCH.DBF"), encoding=ENCODING, load=True)
        names = [r["NAME"] for r in read.records] + [r["NAME"] for r in read.deleted]
        kept = len(names) - 1
        self.assertTrue(0 < kept < len(rows), kept)
        self.assertEqual(sorted(names[1:]), [r[1] for r in rows[:kept]])
        table = dbf.Table(self.path("BATCH.DBF"), codepage=ENCODING)
        table.open(mode=dbf.READ_ONLY)
        self.assertEqual(len(table), kept + 1)
        self.assertEqual(table[kept].notes.rstrip("\x00"), rows[kept - 1][6])
        table.close()

    def test_CheckPutsBackTheChangeOfAWriterKilledBeforeItsTableWrite(self):
        # A writer killed between its index change and its table write leaves the index one
        # change ahead of the table. check, run right after, puts the change back, says so in
        # one line, and finds table and index sound; run again, it has nothing to put back.
        stdin = "\n".join(engine_row(r) for r in ROWS).encode(ENCODING) + b"\n"
        run(ENGINE, "write", self.path("K.DBF"), stdin=stdin)
        run(DB, "index", self.path("K.DBF"), "NAME", self.path("K.NTX"))
        table_before = open(self.path("K.DBF"), "rb").read()
        proc = subprocess.run([ENGINE, "killed-edit", self.path("K.DBF"), self.path("K.NTX"), "4", "AAA FIRST"],
                              capture_output=True)
        self.assertEqual(proc.returncode, -signal.SIGKILL, proc.stderr)
        self.assertEqual(open(self.path("K.DBF"), "rb").read(), table_before)
        check = subprocess.run([DB, "check", self.path("K.DBF"), self.path("K.NTX")], capture_output=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        lines = check.stdout.decode(ENCODING).splitlines()
        self.assertEqual(len(lines), 3, lines)
        self.assertEqual(lines[0], self.path("K.NTX") + ": the change of record 4 whose writer stopped before "
                         "the table write is taken back out of the index")
        self.assertEqual(lines[1], self.path("K.DBF") + ": 5 records, sound")
        self.assertTrue(lines[2].startswith(self.path("K.NTX") + ": every record once"), lines)
        again = subprocess.run([DB, "check", self.path("K.DBF"), self.path("K.NTX")], capture_output=True)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout.decode(ENCODING).splitlines(), lines[1:])

    def test_Errors(self):
        self.write_with_python_dbf("PY.DBF", ROWS)
        for args in (["nosuch"], ["info"], ["info", self.path("MISSING.DBF")], ["dump", self.path("PY.DBT")]):
            result = subprocess.run([DB] + args, capture_output=True)
            self.assertNotEqual(result.returncode, 0, args)
            self.assertEqual(result.stdout, b"", args)
            self.assertNotEqual(result.stderr, b"", args)


    def interrupted_pack(self):
        """PY.DBF written by python3-dbf, then the files a pack killed past its commit point
        leaves: the old pair, and the new pair under the pack's names (quorvel-db pack of a
        copy gives the new pair)."""
        self.write_with_python_dbf("PY.DBF", ROWS)
        os.mkdir(self.path("new"))
        for f in ("PY.DBF", "PY.DBT"):
            shutil.copy(self.path(f), self.path("new/" + f))
        run(DB, "pack", self.path("new/PY.DBF"))
        shutil.copy(self.path("new/PY.DBF"), self.path("PY.DBF.qvpack"))
        shutil.copy(self.path("new/PY.DBT"), self.path("PY.DBT.qvtmp"))

    def assert_packed(self):
        live = [r for r in ROWS if not r[0]]
        self.check_dbfread("PY.DBF", live)
        self.assertEqual([f for f in os.listdir(self.dir) if ".qv" in f], [])

    def test_InterruptedPackIsFinishedByCheckAndDump(self):
        # Killed between the renames: the new memo file already beside the old table, which
        # read as it stands points past the end of the memo file; `check` finishes the pack
        # and finds no damage.
        self.interrupted_pack()
        os.replace(self.path("PY.DBT.qvtmp"), self.path("PY.DBT"))
        out = run(DB, "check", self.path("PY.DBF")).decode(ENCODING)
        self.assertEqual(out.splitlines(), [self.path("PY.DBF") + ": the pack cut short past its commit point is "
                                            "finished", self.path("PY.DBF") + ": 3 records, sound"])
        self.assert_packed()
        # Killed at the commit point: both renames to do; `dump` finishes them first.
        shutil.rmtree(self.path("new"))
        self.interrupted_pack()
        dump = run(DB, "dump", self.path("PY.DBF")).decode(ENCODING)
        parsed = list(csv.reader(io.StringIO(dump, newline="")))
        self.assertEqual([(r[1].rstrip(), r[6]) for r in parsed[1:]],
                         [(r[1], r[6]) for r in ROWS if not r[0]])
        self.assert_packed()

    def test_AppendCutBeforeItsHeaderWriteIsFinishedByCheck(self):
        # An appender killed between its record write and its header write: the record is
        # whole in the file, the header's count one behind, so other programs miss it.
        self.write_with_python_dbf("PY.DBF", ROWS)
        with open(self.path("PY.DBF"), "r+b") as f:
            data = bytearray(f.read())
            count, header_length, record_length = struct.unpack("<IHH", data[4:12])
            last = data[header_length + (count - 1) * record_length:header_length + count * record_length]
            f.seek(header_length + count * record_length)
            f.write(bytes(last) + b"\x1a")
        out = run(DB, "check", self.path("PY.DBF")).decode(ENCODING)
        self.assertEqual(out.splitlines(), [
            self.path("PY.DBF") + ": an append cut short before its header write is finished (%d records)"
            % (count + 1), self.path("PY.DBF") + ": %d records, sound" % (count + 1)])
        self.check_dbfread("PY.DBF", ROWS + [ROWS[-1]])

    def test_BigMemoOfPythonDbf(self):
        big = "".join("line %d of a long memo\r\n" % i for i in range(20000))  # 500 KB
        rows = [(False, "BIG MEMO", 1.0, 1, None, True, big), ROWS[0]]
        self.write_with_python_dbf("PY.DBF", rows)
        run(DB, "check", self.path("PY.DBF"))
        self.assertEqual(self.engine_read("PY.DBF"), rows)
        dump = run(DB, "dump", self.path("PY.DBF")).decode(ENCODING)
        csv.field_size_limit(1 << 24)
        parsed = list(csv.reader(io.StringIO(dump, newline="")))
        self.assertEqual(parsed[1][6], big)

    def test_PackRefusedWhileAnotherProgramHoldsARecordLock(self):
        self.write_with_python_dbf("PY.DBF", ROWS)
        fd = os.open(self.path("PY.DBF"), os.O_RDWR)
        holder = subprocess.Popen([sys.executable, "-c", (
            "import fcntl, os, sys\n"
            "fd = os.open(sys.argv[1], os.O_RDWR)\n"
            "fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1000000000 + 3, os.SEEK_SET)\n"
            "print('locked', flush=True)\n"
            "sys.stdin.read()\n"), self.path("PY.DBF")], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        os.close(fd)
        self.assertEqual(holder.stdout.readline(), b"locked\n")
        result = subprocess.run([DB, "pack", self.path("PY.DBF")], capture_output=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"in use by another program", result.stderr)
        holder.stdin.close()
        holder.wait()
        self.assertEqual(self.engine_read("PY.DBF"), ROWS)  # untouched
        self.assertIn("3 records kept", run(DB, "pack", self.path("PY.DBF")).decode(ENCODING))

if __name__ == "__main__":
    argv = sys.argv[1:]
    ENGINE = argv[argv.index("--engine") + 1]
    DB = argv[argv.index("--db") + 1]
    rest = [a for i, a in enumerate(argv) if a not in ("--engine", "--db") and (i == 0 or argv[i - 1] not in ("--engine", "--db"))]
    unittest.main(argv=[sys.argv[0]] + rest)
