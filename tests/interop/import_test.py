"""quorvel-db import: CSV in, tables out that dump, python3-dbf, dbfread and GDAL read back.

Run by CTest as: /usr/bin/python3 import_test.py --db EXE ImportTest.test_X
"""
import csv
import datetime
import io
import os
import pty
import resource
import signal
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty
import fcntl
import unittest

import dbf
import dbfread

DB = None
EVERY_TYPE = "NAME C(20), AMOUNT N(10,2), QTY N(5,0), SINCE D, ACTIVE L, NOTES M"
# deleted, name, amount, qty, date or None, logical, memo
ROWS = [
    (False, "ALICE SMITH", 1234.5, 7, datetime.date(2026, 12, 22), True, "first line\r\nsecond line"),
    (True, "BÖRGE ÅSTRÖM", -0.25, -12, None, False, ""),
    (False, "", 0.0, 0, datetime.date(1999, 1, 31), True, "x" * 1500),
    (False, "COMMA, \"QUOTE\"", 99999.99, 99999, datetime.date(2000, 2, 29), False, "one block"),
]


def run(*args, stdin=b"", status=0):
    result = subprocess.run([DB, *args], input=stdin, capture_output=True, check=False)
    if result.returncode != status:
        raise AssertionError("%s: status %d, not %d: %s" % (args, result.returncode, status,
                                                          result.stderr.decode("utf-8", "replace")))
    return result


def to_csv(rows):
    out = io.StringIO(newline="")
    csv.writer(out, lineterminator="\r\n").writerows(rows)
    return out.getvalue().encode("utf-8")


def read_until_closed(leader):
    """What the program wrote to the terminal of `leader` until its end closed it."""
    seen = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal is gone once the program has ended
            break
        if not chunk:
            break
        seen += chunk
    os.close(leader)
    return seen


def gdal_rows(path):
    """The live records as GDAL reads them, text converted by the table's code page byte."""
    out = subprocess.run(["ogr2ogr", "-f", "CSV", "/vsistdout/", path], capture_output=True, check=True)
    return list(csv.DictReader(io.StringIO(out.stdout.decode("utf-8"), newline="")))


class ImportTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvimport")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def listing(self):
        return sorted(os.listdir(self.dir))

    def test_EveryFieldTypeThroughImportAndDumpBack(self):
        table = dbf.Table(self.path("PY.DBF"), "NAME C(20); AMOUNT N(10,2); QTY N(5,0); SINCE D; ACTIVE L; NOTES M", dbf_type="db3", codepage="cp437")
        table.open(mode=dbf.READ_WRITE)
        for deleted, *values in ROWS:
            table.append(tuple(values))
            if deleted:
                dbf.delete(table[-1])
        table.close()
        # dump writes UTF-8 and import takes it: what one writes the other reads.
        dumped = run("dump", self.path("PY.DBF")).stdout
        out = run("import", self.path("NEW.DBF"), "--fields", EVERY_TYPE, stdin=dumped).stdout.decode()
        self.assertIn("4 records, fields " + EVERY_TYPE.replace("QTY N(5,0)", "QTY N(5)"), out)
        self.assertEqual(run("dump", self.path("NEW.DBF")).stdout, dumped)
        self.assertIn("0x01: code page 437", run("info", self.path("NEW.DBF")).stdout.decode())

        read = dbfread.DBF(self.path("NEW.DBF"), load=True)  # code page from the driver byte
        live = [r for r in ROWS if not r[0]]
        self.assertEqual([list(r.values()) for r in read.records],
                         [list(r[1:]) for r in live])
        self.assertEqual(read.deleted[0]["NAME"], "BÖRGE ÅSTRÖM")
        table = dbf.Table(self.path("NEW.DBF"))
        table.open(mode=dbf.READ_ONLY)
        self.assertEqual([dbf.is_deleted(r) for r in table], [r[0] for r in ROWS])
        self.assertEqual([r.notes for r in table], [r[6] for r in ROWS])
        table.close()
        gdal = gdal_rows(self.path("NEW.DBF"))
        self.assertEqual([(r["NAME"], float(r["AMOUNT"]), int(r["QTY"])) for r in gdal],
                         [(r[1], r[2], r[3]) for r in live])

    def test_FieldsWorkedOutFromTheValues(self):
        long_text = "long " * 60
        rows = [["name", "balance", "since", "active", "zip", "empty", "note", "mixed"],
                ["Åsa", "12.5", "2026-12-22", "T", "00123", "", long_text, "1"],
                ["Bob Builder", "-1234.125", "", "f", "99", "", "", "2026-01-01"],
                ["", "7", "1999-01-31", "", "12345", "", "short", "T"]]
        out = run("import", self.path("GUESS"), stdin=to_csv(rows)).stdout.decode()
        self.assertIn("GUESS.DBF: 3 records", out)
        read = dbfread.DBF(self.path("GUESS.DBF"), load=True)
        self.assertEqual([(f.name, f.type, f.length, f.decimal_count) for f in read.fields],
                         [("NAME", "C", 11, 0), ("BALANCE", "N", 9, 3), ("SINCE", "D", 8, 0),
                          ("ACTIVE", "L", 1, 0), ("ZIP", "C", 5, 0), ("EMPTY", "C", 1, 0),
                          ("NOTE", "M", 10, 0), ("MIXED", "C", 10, 0)])
        first, second, third = read.records
        self.assertEqual(first["NAME"], "Åsa")
        self.assertEqual(first["ZIP"], "00123")  # a code with leading zeros stays text
        self.assertEqual(first["NOTE"], long_text)
        self.assertEqual((second["BALANCE"], second["SINCE"], second["ACTIVE"]), (-1234.125, None, False))
        self.assertEqual((third["SINCE"], third["ACTIVE"]), (datetime.date(1999, 1, 31), None))
        dump = list(csv.reader(io.StringIO(run("dump", self.path("GUESS.DBF")).stdout.decode("cp437"),
                                           newline="")))
        self.assertEqual(dump[2][1:5], ["Bob Builder", "-1234.125", "        ", "F"])

    def test_AValueThatDoesNotFitLeavesNothingBehind(self):
        header = "NAME,AMOUNT,SINCE,ACTIVE\r\n"
        good = "ANN,1.50,2026-01-02,T\r\n"
        cases = [  # (rows after the header, --fields or None, what the message says)
            (good + "A NAME TOO LONG,1,,\r\n", "NAME C(10), AMOUNT N(6,2), SINCE D, ACTIVE L",
             "line 3, column 1 (NAME): \"A NAME TOO LONG\" does not fit C(10)"),
            (good + "B,1.234,,\r\n", "NAME C(10), AMOUNT N(6,2), SINCE D, ACTIVE L",
             "line 3, column 2 (AMOUNT): \"1.234\" does not fit N(6,2)"),
            (good + "C,12345.6,,\r\n", "NAME C(10), AMOUNT N(6,2), SINCE D, ACTIVE L",
             "line 3, column 2 (AMOUNT): \"12345.6\" does not fit N(6,2)"),
            (good + "D,1,2026-02-30,\r\n", "NAME C(10), AMOUNT N(6,2), SINCE D, ACTIVE L",
             "line 3, column 3 (SINCE): \"2026-02-30\" is not a date"),
            (good + "E,1,,maybe\r\n", "NAME C(10), AMOUNT N(6,2), SINCE D, ACTIVE L",
             "line 3, column 4 (ACTIVE): \"maybe\" is not a logical value"),
            (good + "F,1e5,,\r\n", "NAME C(10), AMOUNT N(6,2), SINCE D, ACTIVE L",
             "line 3, column 2 (AMOUNT): \"1e5\" is not a number"),
            (good + "G,1234567890123456.78,,\r\n", "NAME C(10), AMOUNT N(19,2), SINCE D, ACTIVE L",
             "line 3, column 2 (AMOUNT): \"1234567890123456.78\" has more digits than N(19,2) keeps"),
            (good + "\"G,1,,\r\n", None, "line 3, column 1: the quoted value is not closed"),
            (good + "H,1\r\n", None, "line 3: 2 values, the header has 4"),
            (good + "\"multi\r\nline\" x,1,,\r\n", None, "line 3, column 1: text after the closing quote"),
            (good + "I€,1,,\r\n", None, "line 3, column 1: \"€\" has no place in code page 437"),
            (good, "NAME C(10), AMOUNT N(6,2)", "line 1, column 3: the table has no field SINCE"),
        ]
        for rows, fields, message in cases:
            with self.subTest(message=message):
                args = ["import", self.path("BAD.DBF")] + (["--fields", fields] if fields else [])
                result = run(*args, stdin=(header + rows).encode(),
                             status=1)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(self.listing(), [])  # no table, no memo, no work directory
        # An existing table is never replaced.
        run("import", self.path("KEEP.DBF"), stdin=(header + good).encode())
        before = open(self.path("KEEP.DBF"), "rb").read()
        result = run("import", self.path("KEEP.DBF"), stdin=(header + good).encode(), status=1)
        self.assertIn("exists", result.stderr.decode())
        self.assertEqual(open(self.path("KEEP.DBF"), "rb").read(), before)
        self.assertEqual(self.listing(), ["KEEP.DBF"])

    def test_AMemoWithTheByte1AIsRefused(self):
        # 0x1A ends a memo's text: a memo holding one would be stored cut at it.
        long_memo = "x" * 300 + "\x1a" + "y"  # long enough for a memo field worked out
        cases = [  # (--fields or None, the rows, what the message says)
            ("NAME C(5), NOTES M", [["A", "fine"], ["B", "one\x1atwo"]],
             "line 3, column 2 (NOTES): the byte 0x1A (at byte 4) cannot be stored in a memo"),
            (None, [["A", "fine"], ["B", long_memo]],
             "line 3, column 2 (NOTES): the byte 0x1A (at byte 301) cannot be stored in a memo"),
        ]
        for fields, rows, message in cases:
            with self.subTest(message=message):
                args = ["import", self.path("MEMO.DBF")] + (["--fields", fields] if fields else [])
                result = run(*args, stdin=to_csv([["NAME", "NOTES"]] + rows), status=1)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(self.listing(), [])
        run("import", self.path("MEMO.DBF"), "--fields", "NAME C(5), NOTES M",
            stdin=to_csv([["NAME", "NOTES"], ["A", "kept"]]))
        before = {n: open(self.path(n), "rb").read() for n in self.listing()}
        result = run("import", self.path("MEMO.DBF"), "--append",
                     stdin=to_csv([["NAME", "NOTES"], ["B", "ok"], ["C", "\x1a"]]), status=1)
        self.assertIn("line 3, column 2 (NOTES): the byte 0x1A (at byte 1) cannot be stored",
                      result.stderr.decode())
        self.assertEqual({n: open(self.path(n), "rb").read() for n in self.listing()}, before)

    def test_ANulInTextIsRefused(self):
        for fields, row in (("NAME C(5), NOTES M", ["A\x00B", "fine"]),
                            ("NAME C(5), NOTES M", ["A", "one\x00two"])):
            with self.subTest(row=row):
                result = run("import", self.path("NUL.DBF"), "--fields", fields,
                             stdin=to_csv([["NAME", "NOTES"], ["OK", "x"], row]), status=1)
                column = 1 if "\x00" in row[0] else 2
                self.assertIn("line 3, column %d" % column, result.stderr.decode())
                self.assertIn("the byte 0x00 (at byte %d) cannot be stored"
                              % (row[column - 1].index("\x00") + 1), result.stderr.decode())
                self.assertEqual(self.listing(), [])

    def test_Utf8ToCodePage1252AndBack(self):
        names = ["€ 5 “quoted”", "naïve café", "Œuvre — š"]
        run("import", self.path("WIN.DBF"), "--codepage", "1252",
            stdin=to_csv([["NAME", "NOTES"]] + [[n, n + " in a memo"] for n in names]))
        self.assertIn("0x03: code page 1252", run("info", self.path("WIN.DBF")).stdout.decode())
        read = dbfread.DBF(self.path("WIN.DBF"), load=True, char_decode_errors="strict")
        self.assertEqual([(r["NAME"], r["NOTES"]) for r in read.records],
                         [(n, n + " in a memo") for n in names])
        dump = list(csv.reader(io.StringIO(run("dump", self.path("WIN.DBF")).stdout.decode("utf-8"),
                                           newline="")))
        self.assertEqual([row[1].rstrip() for row in dump[1:]], names)
        self.assertEqual([r["NAME"] for r in gdal_rows(self.path("WIN.DBF"))], names)
        # Code page 437 has no euro sign.
        result = run("import", self.path("DOS.DBF"), stdin=to_csv([["NAME"], [names[0]]]), status=1)
        self.assertIn("line 2, column 1: \"€\" has no place in code page 437", result.stderr.decode())

    def test_AppendWaitsForTheAppendLockAndKeepsEveryIndexCurrent(self):
        run("demo", self.path("demo"))
        table = self.path("demo/CUSTOMER.DBF")
        run("index", table, "CITY", self.path("demo/CUSTCITY.NTX"))
        count = len(dbfread.DBF(table, load=True).records) + len(dbfread.DBF(table, load=True).deleted)
        rows = [["NAME", "CITY", "DELETED", "BALANCE"],
                ["AAA FIRST", "ZURICH", "", "10.5"], ["ZZZ LAST", "AARAU", "*", "-3"]]
        # Another program holds the append lock for a moment: the import waits for it.
        fd = os.open(table, os.O_RDWR)
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1000000000)
        seen_while_held = []
        def release():
            seen_while_held.append(os.path.getsize(table))
            fcntl.lockf(fd, fcntl.LOCK_UN, 1, 1000000000)
        timer = threading.Timer(0.5, release)
        timer.start()
        try:
            out = run("import", table, "--append", "--index", self.path("demo/CUSTNAME.NTX"),
                      "--index", self.path("demo/custcity"), stdin=to_csv(rows)).stdout.decode()
        finally:
            timer.join()
            os.close(fd)
        self.assertIn("2 records added", out)
        read = dbfread.DBF(table, load=True)
        self.assertEqual(len(read.records) + len(read.deleted), count + 2)
        self.assertLess(seen_while_held[0], os.path.getsize(table))  # nothing added while held
        self.assertEqual((read.records[-1]["NAME"], read.records[-1]["BALANCE"]), ("AAA FIRST", 10.5))
        self.assertEqual(read.deleted[-1]["CITY"], "AARAU")
        for index in ("CUSTNAME.NTX", "CUSTCITY.NTX"):
            run("check", table, self.path("demo/" + index))
        by_city = list(csv.DictReader(io.StringIO(run("dump", table, "--index", self.path("demo/CUSTCITY.NTX"))
                                                  .stdout.decode("cp437"), newline="")))
        self.assertEqual(by_city[0]["NAME"].rstrip(), "ZZZ LAST")
        # A column the table lacks is an error before any row is added.
        size = os.path.getsize(table)
        result = run("import", table, "--append", stdin=to_csv([["NAME", "PHONE"], ["X", "1"]]), status=1)
        self.assertIn("line 1, column 2: the table has no field PHONE", result.stderr.decode())
        self.assertEqual(os.path.getsize(table), size)

    def test_AppendMatchesFieldNamesInAnyCase(self):
        run("import", self.path("LOW.DBF"), "--fields", "NAME C(5), QTY N(3)", stdin=b"NAME,QTY\r\nA,1\r\n")
        with open(self.path("LOW.DBF"), "r+b") as f:  # another writer's lower-case names
            for offset, name in ((32, b"name"), (64, b"qty")):
                f.seek(offset)
                f.write(name)
        run("import", self.path("LOW.DBF"), "--append", stdin=b"Qty,nAmE\r\n2,B\r\n")
        read = dbfread.DBF(self.path("LOW.DBF"), load=True)
        self.assertEqual([(r["name"], r["qty"]) for r in read.records], [("A", 1), ("B", 2)])

    def test_ASignalLeavesNothingBehind(self):
        rows = [["NAME", "NOTES"]] + [["N%d" % i, "memo %d" % i] for i in range(300000)]
        with open(self.path("big.csv"), "wb") as f:
            f.write(to_csv(rows))
        with open(self.path("big.csv"), "rb") as csv_file:
            proc = subprocess.Popen([DB, "import", self.path("NEW.DBF")], stdin=csv_file,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            deadline = time.time() + 60
            while not any(n.startswith(".quorvel-import") for n in os.listdir(self.dir)):
                self.assertIsNone(proc.poll(), "ended before its rows were written")
                self.assertLess(time.time(), deadline)
                time.sleep(0.005)
            proc.send_signal(signal.SIGINT)
            _, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("ended by signal 2", err.decode())
        self.assertEqual(self.listing(), ["big.csv"])

    def test_WorkFoldersThatNoImportHoldsAreRemoved(self):
        rows = [["NAME", "NOTES"]] + [["N%d" % i, "memo %d" % i] for i in range(300000)]
        with open(self.path("big.csv"), "wb") as f:
            f.write(to_csv(rows))
        # A work folder of an import killed with its work half done.
        with open(self.path("big.csv"), "rb") as csv_file:
            proc = subprocess.Popen([DB, "import", self.path("NEW.DBF"), "--fields", "NAME C(10), NOTES M"],
                                    stdin=csv_file, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 60
            while not [n for n in os.listdir(self.dir) if n.startswith(".quorvel-import")
                       and os.path.exists(self.path(n + "/NEW.DBT"))]:
                self.assertIsNone(proc.poll(), "ended before its rows were written")
                self.assertLess(time.time(), deadline)
                time.sleep(0.005)
            proc.kill()
            proc.wait()
        killed = [n for n in os.listdir(self.dir) if n.startswith(".quorvel-import")]
        self.assertEqual(len(killed), 1)
        # One made by hand with nothing holding it, one that a live import holds (its hold
        # file locked), and a link of that name to a folder elsewhere.
        os.mkdir(self.path(".quorvel-import-unheld"))
        with open(self.path(".quorvel-import-unheld/T.DBF"), "wb") as f:
            f.write(b"x" * 100000)
        os.mkdir(self.path(".quorvel-import-held"))
        hold = os.open(self.path(".quorvel-import-held/.hold"), os.O_RDWR | os.O_CREAT)
        fcntl.lockf(hold, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
        elsewhere = tempfile.mkdtemp(prefix="qvelsewhere")
        self.addCleanup(shutil.rmtree, elsewhere)
        open(os.path.join(elsewhere, ".hold"), "w").close()
        open(os.path.join(elsewhere, "MINE.DBF"), "w").close()
        os.symlink(elsewhere, self.path(".quorvel-import-link"))
        try:
            run("import", self.path("SMALL.DBF"), stdin=to_csv([["NAME"], ["A"]]))
            self.assertEqual(self.listing(), [".quorvel-import-held", ".quorvel-import-link",
                                              "SMALL.DBF", "big.csv"])
            self.assertEqual(sorted(os.listdir(elsewhere)), [".hold", "MINE.DBF"])
        finally:
            os.close(hold)
        # Once its holder is gone, the next import (an --append too) removes it.
        run("import", self.path("SMALL.DBF"), "--append", stdin=to_csv([["NAME"], ["B"]]))
        self.assertEqual(self.listing(), [".quorvel-import-link", "SMALL.DBF", "big.csv"])


    def test_AFailedAppendAddsNothing(self):
        run("demo", self.path("demo"))
        table = self.path("demo/CUSTOMER.DBF")
        # An index whose key cannot be worked out for CUSTNO 302: the row of 302 fails in
        # the middle, after the row before it is in the table, its memo and both indexes.
        run("index", table, "STR(1 / (CUSTNO - 302))", self.path("demo/FAILS.NTX"))
        indexes = [self.path("demo/CUSTNAME.NTX"), self.path("demo/FAILS.NTX")]
        files = [table, self.path("demo/CUSTOMER.DBT")]
        with open(table, "r+b") as f:  # a date of last update that is not today
            f.seek(1)
            f.write(bytes([99, 1, 2]))
        def state():
            return ([open(p, "rb").read() for p in files],
                    [run("dump", table, "--index", i).stdout for i in indexes])
        before = state()
        rows = [["CUSTNO", "NAME", "NOTES"], ["301", "AAA NEW", "a memo of the new row"],
                ["302", "BBB NEW", ""], ["303", "CCC NEW", "x"]]
        result = run("import", table, "--append", "--index", indexes[0], "--index", indexes[1],
                     stdin=to_csv(rows), status=1)
        err = result.stderr.decode()
        self.assertIn("line 3: Division by zero", err)
        self.assertIn("no rows added", err)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(state(), before)
        for index in indexes:
            run("check", table, index)
        self.assertEqual([n for n in os.listdir(self.path("demo")) if n.startswith(".")], [])


    def test_AnAppendChecksEveryRowBeforeItAddsAny(self):
        # A table without memo fields: the rows checked are kept aside as records until the
        # last one has been checked; a row refused anywhere leaves the table as it was, and
        # the message names the row's line (a quoted line end counted).
        table = self.path("SMALL.DBF")
        run("import", table, "--fields", "NAME C(5), QTY N(3)", stdin=b"NAME,QTY\r\nA,1\r\n")
        run("index", table, "STR(1 / (QTY - 7))", self.path("FAILS.NTX"))
        before = open(table, "rb").read()
        head = b'NAME,QTY\r\n"B\r\nC",2\r\n'
        cases = [(head + b"D,3\r\nE,4\r\nTOO LONG,5\r\n", [], "line 6, column 1 (NAME)"),
                 (head + b"D,3\r\nE,7\r\nF,8\r\n", ["--index", self.path("FAILS.NTX")],
                  "line 5: Division by zero")]
        for rows, index, message in cases:
            with self.subTest(message=message):
                result = run("import", table, "--append", *index, stdin=rows, status=1)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(open(table, "rb").read(), before)
        run("check", table, self.path("FAILS.NTX"))
        run("import", table, "--append", "--index", self.path("FAILS.NTX"), stdin=head + b"D,3\r\n")
        read = dbfread.DBF(table, load=True)
        self.assertEqual([(r["NAME"], r["QTY"]) for r in read.records],
                         [("A", 1), ("B\r\nC", 2), ("D", 3)])
        run("check", table, self.path("FAILS.NTX"))

    def test_AFullDiskInTheMiddleOfAnAppendAddsNothing(self):
        # A file size limit stands for the full disk: the write of the new orders is refused
        # (EFBIG) after their keys are in the index, which is put back.
        run("demo", self.path("demo"))
        table, index = self.path("demo/ORDERS.DBF"), self.path("demo/ORDCUST.NTX")
        def state():
            return open(table, "rb").read(), run("dump", table, "--index", index).stdout
        before = state()
        limit = len(before[0]) + 3 * 60  # 60 bytes an order
        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        rows = [["ORDERNO", "CUSTNO", "ITEM"]] + [[str(200000 + i), str(i), "NEW"] for i in range(1, 11)]
        proc = subprocess.run([DB, "import", table, "--append", "--index", index], input=to_csv(rows),
                              capture_output=True, preexec_fn=limited)
        self.assertEqual(proc.returncode, 1)
        err = proc.stderr.decode()
        self.assertIn("cannot write", err)
        self.assertIn("no rows added", err)
        self.assertEqual(state(), before)
        run("check", table, index)

class ProgressTest(unittest.TestCase):
    """The progress line is for people at a terminal: present there, absent in a pipe."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="qvprogress")
        rows = [["NAME", "QTY", "DELETED"]] + [["N%06d" % (i * 7919 % 20000), str(i), "*" if i % 9 == 0 else ""]
                                               for i in range(20000)]
        cls.csv = to_csv(rows)
        run("import", cls.table(), "--fields", "NAME C(10), QTY N(6)", stdin=cls.csv)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    @classmethod
    def table(cls, name="BIG.DBF"):
        return os.path.join(cls.dir, name)

    def commands(self):
        return [("index", [self.table(), "NAME", self.table("BIG.NTX")], b""),
                ("check", [self.table(), self.table("BIG.NTX")], b""),
                ("dump", [self.table()], b""),
                ("import", [self.table("MORE.DBF")], self.csv),
                ("pack", [self.table("MORE.DBF")], b"")]

    def on_terminal(self, args, stdin):
        leader, follower = pty.openpty()
        proc = subprocess.Popen([DB, *args], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=follower)
        os.close(follower)
        proc.stdin.write(stdin)
        proc.stdin.close()
        seen = read_until_closed(leader)
        self.assertEqual(proc.wait(), 0, args)
        return seen.decode()

    def test_ShownOnATerminal(self):
        for name, args, stdin in self.commands():
            with self.subTest(name):
                seen = self.on_terminal([name, *args], stdin)
                self.assertIn("\r" + name + " ", seen)
                self.assertRegex(seen, r"20,000 of 20,000 records \(100%\)")
                self.assertTrue(seen.endswith("\r"), "the line is wiped at the end")
                os.remove(self.table("MORE.DBF")) if name == "pack" else None

    def test_AbsentOnAPipe(self):
        for name, args, stdin in self.commands():
            with self.subTest(name):
                result = run(name, *args, stdin=stdin)
                self.assertEqual(result.stderr, b"")
                if name == "pack":
                    os.remove(self.table("MORE.DBF"))


class DumpOnATerminalTest(unittest.TestCase):
    """dump shows a terminal the control bytes of the data inert; a pipe gets them as stored."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvdumptty")
        self.addCleanup(shutil.rmtree, self.dir)

    def on_terminal(self, *args):
        leader, follower = pty.openpty()
        tty.setraw(follower)  # no output processing: the bytes as the program wrote them
        proc = subprocess.Popen([DB, *args], stdin=subprocess.DEVNULL, stdout=follower,
                                stderr=subprocess.DEVNULL)
        os.close(follower)
        seen = read_until_closed(leader)
        self.assertEqual(proc.wait(), 0, args)
        return seen

    def test_ControlBytesAreInertOnATerminal(self):
        clear, clipboard = "\x1b[2J", "\x1b]52;c;aGk=\x07"
        name = clear + "¢" + clipboard  # ¢ is 0x9B, the C1 CSI byte, in code page 437
        memo = "one\r\ntwo\rX\x7f\tend"
        plain = os.path.join(self.dir, "PLAIN.DBF")  # no memo: the block path of dump
        memos = os.path.join(self.dir, "MEMO.DBF")
        run("import", plain, "--fields", "NAME C(30)", stdin=to_csv([["NAME"], [name]]))
        run("import", memos, "--fields", "NAME C(30), NOTES M", stdin=to_csv([["NAME", "NOTES"], [name, memo]]))
        shown_name = name.ljust(30).replace("\x1b", "\\x1B").replace("\x07", "\\x07")
        shown_raw = shown_name.replace("¢", "\\x9B").encode("cp437")
        cases = [  # (arguments, what the terminal shows)
            ([plain], ("DELETED,NAME\r\n," + shown_name + "\r\n").encode()),
            ([memos], ("DELETED,NAME,NOTES\r\n," + shown_name +
                       ",\"one\r\ntwo\\x0DX\\x7F\\x09end\"\r\n").encode()),
            ([plain, "--raw"], b"DELETED,NAME\r\n," + shown_raw + b"\r\n"),
        ]
        for args, shown in cases:
            with self.subTest(args=args):
                self.assertEqual(self.on_terminal("dump", *args), shown)
        # Into a pipe the bytes are exactly the stored text.
        self.assertEqual(run("dump", memos).stdout,
                         to_csv([["DELETED", "NAME", "NOTES"], ["", name.ljust(30), memo]]))
        self.assertEqual(run("dump", plain, "--raw").stdout,
                         to_csv([["DELETED", "NAME"], ["", name.ljust(30)]]).replace("¢".encode(), b"\x9b"))


if __name__ == "__main__":
    DB = sys.argv[sys.argv.index("--db") + 1]
    del sys.argv[1:sys.argv.index("--db") + 2]
    unittest.main()
