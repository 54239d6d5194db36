"""quorvel-db index, check, dump --index and dump --for on tables written by python3-dbf.

The expected orders and filters are worked out here from the rows with plain Python, so the
tool is checked against an independent model. Run by CTest as:
/usr/bin/python3 db_index_test.py --db EXE DbIndexTest.test_X
"""
import csv
import datetime
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import dbf

DB = None
ENCODING = "cp437"
FIELDS = "NAME C(12); AMOUNT N(9,2); QTY N(5,0); SINCE D"


def make_rows(count, seed):
    rng = random.Random(seed)
    names = ["SMITH", "ADAMS", "jones", "Baker", "ZED", "", "ANNA", "ANN", "ÅSTRÖM"]
    rows = []
    for i in range(count):
        since = None if i % 17 == 0 else datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(30000))
        rows.append((rng.random() < 0.1, rng.choice(names), round(rng.uniform(-5000, 5000), 2), i + 1, since))
    return rows


class DbIndexTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvdbindex")
        self.addCleanup(shutil.rmtree, self.dir)
        self.rows = make_rows(400, 11)
        table = dbf.Table(self.path("T.DBF"), FIELDS, dbf_type="db3", codepage=ENCODING)
        table.open(mode=dbf.READ_WRITE)
        for deleted, *values in self.rows:
            table.append(tuple(values))
            if deleted:
                dbf.delete(table[-1])
        table.close()

    def path(self, name):
        return os.path.join(self.dir, name)

    def db(self, *args):
        return subprocess.run([DB] + list(args), capture_output=True, check=False)

    def ok(self, *args):
        result = self.db(*args)
        self.assertEqual(result.returncode, 0, result.stderr.decode(ENCODING))
        return result.stdout.decode("utf-8")  # dump writes UTF-8

    def dumped_recnos(self, *options):
        rows = list(csv.reader(io.StringIO(self.ok("dump", self.path("T.DBF"), *options), newline="")))
        return [int(r[3]) for r in rows[1:]]  # QTY holds the record number

    def test_IndexThenDumpInKeyOrder(self):
        def name_key(r):
            return r[1].encode(ENCODING).ljust(12)
        def since_key(r):
            return r[4].strftime("%Y%m%d") if r[4] else "        "
        cases = [
            ("NAME", name_key),
            ("upper(name)", lambda r: name_key(r).upper()),
            ("AMOUNT", lambda r: r[2]),
            ("SINCE", since_key),
            ("DTOS(SINCE)+NAME", lambda r: (since_key(r), name_key(r))),
        ]
        for key, sort_key in cases:
            with self.subTest(key=key):
                out = self.ok("index", self.path("T.DBF"), key, self.path("K"))
                self.assertIn("400 keys", out)
                self.assertTrue(os.path.exists(self.path("K.NTX")))
                expected = [r[3] for r in sorted(self.rows, key=lambda r: (sort_key(r), r[3]))]
                self.assertEqual(self.dumped_recnos("--index", self.path("K.NTX")), expected)
                self.ok("check", self.path("T.DBF"), self.path("K.NTX"))

    def test_DumpForFilters(self):
        cases = [
            ("AMOUNT > 100 .AND. 'A' $ NAME", lambda r: r[2] > 100 and "A" in r[1]),
            ("DELETED()", lambda r: r[0]),
            ("NAME = 'ANN'", lambda r: r[1].startswith("ANN")),  # begins with, as dBase compares
            ("TRIM(NAME) == 'ANN'", lambda r: r[1] == "ANN"),  # exact: not ANNA
            ("YEAR(SINCE) < 1970 .AND. .NOT. EMPTY(SINCE)", lambda r: r[4] is not None and r[4].year < 1970),
        ]
        for condition, keep in cases:
            with self.subTest(condition=condition):
                expected = [r[3] for r in self.rows if keep(r)]
                self.assertGreater(len(expected), 0)
                self.assertEqual(self.dumped_recnos("--for", condition), expected)
        # Both options: the filtered records in key order.
        self.ok("index", self.path("T.DBF"), "AMOUNT", self.path("A.NTX"))
        expected = [r[3] for r in sorted(self.rows, key=lambda r: (r[2], r[3])) if r[1] == "ZED"]
        self.assertEqual(self.dumped_recnos("--for", "TRIM(NAME) == 'ZED'", "--index", self.path("A.NTX")), expected)

    def test_DumpForRefusesWhatIsNoCondition(self):
        for condition, message in [("NAME", "Condition not logical"), ("AMOUNT >", "Syntax error"),
                                   ("NOSUCH > 1", "NOSUCH")]:
            with self.subTest(condition=condition):
                result = self.db("dump", self.path("T.DBF"), "--for", condition)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, b"")
                self.assertIn(message, result.stderr.decode(ENCODING))

    def test_CheckNamesTheFirstProblem(self):
        self.ok("index", self.path("T.DBF"), "NAME", self.path("N.NTX"))
        out = self.ok("check", self.path("T.DBF"), self.path("N.NTX"))
        self.assertIn("400 records", out)
        # Another program changes a key field without the index: the index no longer matches.
        table = dbf.Table(self.path("T.DBF"), codepage=ENCODING)
        table.open(mode=dbf.READ_WRITE)
        with table[9] as record:
            record.name = "CHANGED"
        table.close()
        result = self.db("check", self.path("T.DBF"), self.path("N.NTX"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("record 10", result.stderr.decode(ENCODING))
        # A header count that disagrees with the file size.
        with open(self.path("T.DBF"), "r+b") as f:
            f.seek(4)
            f.write(struct.pack("<I", 401))
        result = self.db("check", self.path("T.DBF"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("header counts 401 records, the file holds 400", result.stderr.decode(ENCODING))

    def test_PackRefusesAnIndexOfAnotherTable(self):
        # S.DBF has 50 records, a fifth of them deleted, and no AMOUNT field. An index of T (400
        # records) names records S lacks; one over AMOUNT cannot be read over S at all. pack
        # refuses either before anything is written, as dump and check refuse the index.
        small = dbf.Table(self.path("S.DBF"), "NAME C(12)", dbf_type="db3", codepage=ENCODING)
        small.open(mode=dbf.READ_WRITE)
        for i in range(50):
            small.append(("S%d" % i,))
            if i % 5 == 0:
                dbf.delete(small[-1])
        small.close()
        for key, reason in [("NAME", "it names record 400, which the table does not have (50 records)"),
                            ("AMOUNT", "its key AMOUNT does not fit it")]:
            with self.subTest(key=key):
                index = self.path("OF_T.NTX")
                self.ok("index", self.path("T.DBF"), key, index)
                before = {f: open(f, "rb").read() for f in (self.path("S.DBF"), index)}
                result = self.db("pack", self.path("S.DBF"), "--index", index)
                self.assertEqual(result.returncode, 1, result.stdout)
                message = result.stderr.decode(ENCODING)
                self.assertIn("OF_T.NTX cannot order S.DBF", message)
                self.assertIn(reason, message)
                self.assertEqual(result.stdout, b"")
                for f, data in before.items():
                    self.assertEqual(open(f, "rb").read(), data, f)
                self.assertEqual(sorted(os.listdir(self.dir)), ["OF_T.NTX", "S.DBF", "T.DBF"])
                for other in (["dump", self.path("S.DBF"), "--index", index], ["check", self.path("S.DBF"), index]):
                    self.assertEqual(self.db(*other).returncode, 1, other)

    def test_ForeignNumericIndexIsRefused(self):
        # An index of QTY as another library writes one: the numbers as text padded with NULs,
        # in text order, all 60 entries in one leaf. dump --index refuses it before any row
        # (it used to give one row of the 60), and check quotes the key with its NULs escaped.
        table = dbf.Table(self.path("S.DBF"), "QTY N(5,0)", dbf_type="db3", codepage=ENCODING)
        table.open(mode=dbf.READ_WRITE)
        for i in range(1, 61):
            table.append((i,))
        table.close()
        size, most = 5, 60
        keys = sorted((str(i).encode().ljust(size, b"\0"), i) for i in range(1, 61))
        header = struct.pack("<HHIIHHHHH", 6, 1, 1024, 0, size + 8, size, 0, most, most // 2)
        header = (header + b"QTY").ljust(1024, b"\0")
        items_at = 2 + 2 * (most + 1)
        offsets = [items_at + i * (size + 8) for i in range(most + 1)]
        leaf = struct.pack("<H", len(keys)) + struct.pack("<%dH" % (most + 1), *offsets)
        for key, recno in keys:
            leaf += struct.pack("<II", 0, recno) + key
        with open(self.path("S.NTX"), "wb") as f:
            f.write(header + leaf.ljust(1024, b"\0"))
        dump = self.db("dump", self.path("S.DBF"), "--index", self.path("S.NTX"))
        self.assertEqual((dump.returncode, dump.stdout), (1, b""))
        self.assertIn(b"stored as text by another program", dump.stderr)
        check = self.db("check", self.path("S.DBF"), self.path("S.NTX"))
        self.assertEqual(check.returncode, 1)
        self.assertIn(b'(key "1\\x00\\x00\\x00\\x00")', check.stderr)
        self.assertTrue(check.stderr.rstrip().endswith(b"build the index again"), check.stderr)
        # Nor is it changed by a scripted edit.
        edit = subprocess.run([DB, "edit", self.path("S.DBF"), "--index", self.path("S.NTX")],
                              input=b"set 1 QTY 99\n", capture_output=True)
        self.assertEqual(edit.returncode, 1)
        self.assertIn(b"stored as text by another program", edit.stderr)
        self.assertEqual(int(list(dbf.Table(self.path("S.DBF")).open())[0].qty), 1)
        # Built again by this program, the same index reads every record in number order.
        self.ok("index", self.path("S.DBF"), "QTY", self.path("S.NTX"))
        rows = list(csv.reader(io.StringIO(self.ok("dump", self.path("S.DBF"), "--index", self.path("S.NTX")), newline="")))
        self.assertEqual([int(r[1]) for r in rows[1:]], list(range(1, 61)))

    def test_SeekAnswersEachKeyWithItsFirstEntry(self):
        def first(order, matches):
            hits = sorted((order(r), r[3]) for r in self.rows if matches(r))
            return str(hits[0][1]) if hits else "none"
        name = lambda r: r[1].encode(ENCODING).ljust(12)
        since = lambda r: r[4].strftime("%Y%m%d") if r[4] else ""
        dated = next(r for r in self.rows if r[4])
        cases = [  # key expression, lines, the model's test of a row for each line
            ("NAME", ["SMITH", "AN", "ANNA", "ÅSTRÖM", "jones", "NOBODY", "", "ZED\r"],
             [lambda r, k=k: name(r).startswith(k.rstrip("\r").encode(ENCODING))
              for k in ["SMITH", "AN", "ANNA", "ÅSTRÖM", "jones", "NOBODY", "", "ZED"]]),
            ("AMOUNT", ["%.2f" % self.rows[7][2], "%.1f" % self.rows[30][2], "99999"],
             [lambda r: r[2] == self.rows[7][2], lambda r: r[2] == round(self.rows[30][2], 1),
              lambda r: False]),
            ("SINCE", [since(dated), dated[4].isoformat(), "18000101"],
             [lambda r: since(r) == since(dated)] * 2 + [lambda r: False]),
        ]
        for key, lines, tests in cases:
            with self.subTest(key=key):
                self.ok("index", self.path("T.DBF"), key, self.path("K"))
                order = (lambda r: (name(r),)) if key == "NAME" else (lambda r: (r[2],)) if key == "AMOUNT" \
                    else (lambda r: (since(r),))
                result = subprocess.run([DB, "seek", self.path("T.DBF"), "--index", self.path("K.NTX")],
                                        input="\n".join(lines).encode("utf-8"), capture_output=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode().splitlines(), [first(order, t) for t in tests])
        # --fields: each answer as dump writes the record's row.
        self.ok("index", self.path("T.DBF"), "NAME", self.path("K"))
        rows = {r.split(",")[3]: r for r in self.ok("dump", self.path("T.DBF")).split("\r\n")[1:] if r}
        result = subprocess.run([DB, "seek", self.path("T.DBF"), "--index", self.path("K.NTX"), "--fields"],
                                input="ANN\nNOBODY\nÅSTRÖM\n".encode("utf-8"), capture_output=True)
        recnos = [first(lambda r: (name(r),), lambda r, k=k: name(r).startswith(k.encode(ENCODING)))
                  for k in ("ANN", "NOBODY", "ÅSTRÖM")]
        self.assertEqual(result.stdout.decode("utf-8"), "".join(
            rows[n.rjust(5)] + "\r\n" if n != "none" else "none\r\n" for n in recnos))

    def test_SeekRefusesWhatIsNoKey(self):
        self.ok("index", self.path("T.DBF"), "AMOUNT", self.path("A"))
        cases = [  # lines, exit status, what standard output holds, a part of the message
            ("%.2f\nabc\n1\n" % self.rows[0][2], 1, "1\n", "line 2: not a number: abc"),
            ("1", 2, "", "--index INDEX.NTX is missing"),
        ]
        for lines, status, out, message in cases:
            with self.subTest(lines=lines):
                args = ["seek", self.path("T.DBF")] + (["--index", self.path("A.NTX")] if status == 1 else [])
                result = subprocess.run([DB] + args, input=lines.encode(), capture_output=True)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stdout.decode(), out)
                self.assertIn(message, result.stderr.decode())

    def test_UsageErrors(self):
        for args in (["index", self.path("T.DBF"), "NAME"], ["check"], ["dump", self.path("T.DBF"), "--for"],
                     ["index", self.path("T.DBF"), "NAME + 1", self.path("X.NTX")]):
            with self.subTest(args=args):
                result = self.db(*args)
                self.assertNotEqual(result.returncode, 0)
                self.assertNotEqual(result.stderr, b"")


if __name__ == "__main__":
    argv = sys.argv[1:]
    DB = argv[argv.index("--db") + 1]
    rest = [a for i, a in enumerate(argv) if a != "--db" and (i == 0 or argv[i - 1] != "--db")]
    unittest.main(argv=[sys.argv[0]] + rest)
