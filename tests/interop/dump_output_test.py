"""quorvel-db dump's output: tables of many blocks dumped on several threads give, byte for
byte, what one thread gives (QUORVEL_THREADS=1), into a file or a pipe, with every kind of
option; a file keeps no disk blocks past its end; a file opened for appending keeps what it
held; a write that fails is an error exit.

Run by CTest as: /usr/bin/python3 dump_output_test.py --db EXE DumpOutputTest.test_X
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

DB = None
PLAIN_FIELDS = "NAME C(25), CITY C(15), AMOUNT N(10,2), SINCE D, OK L, CODE C(9)"
MEMO_FIELDS = "NAME C(20), NOTES M, QTY N(5)"
CITIES = ["Zürich", "São Paulo", "Köln, Nord", 'The "Hub"', "Oslo", "Line\r\nBreak", "Lyon"]


def run(args, threads=None, stdout=subprocess.PIPE, stdin=b"", status=0):
    env = dict(os.environ)
    env.pop("QUORVEL_THREADS", None)
    if threads is not None:
        env["QUORVEL_THREADS"] = str(threads)
    result = subprocess.run([DB, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                            env=env, check=False)
    if result.returncode != status:
        raise AssertionError("%s: status %d, not %d: %s" % (args, result.returncode, status,
                                                          result.stderr.decode("utf-8", "replace")))
    return result


def to_csv(rows):
    out = io.StringIO(newline="")
    csv.writer(out, lineterminator="\r\n").writerows(rows)
    return out.getvalue().encode("utf-8")


class DumpOutputTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvdumpout")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def plain_table(self, records=60000):
        """About 5 MB of records in code page 1252: a tenth deleted, text to quote and text
        that grows in UTF-8 here and there, so that blocks differ in length."""
        rows = [["DELETED", "NAME", "CITY", "AMOUNT", "SINCE", "OK", "CODE"]]
        for i in range(records):
            rows.append(["*" if i % 10 == 3 else "", "Name %d, %s" % (i, "é" * (i % 4)),
                         CITIES[i % len(CITIES)], "%.2f" % ((i * 37) % 20000 / 7.0),
                         "" if i % 11 == 0 else "19%02d-%02d-%02d" % (i % 100, i % 12 + 1, i % 28 + 1),
                         "T" if i % 2 else "F", "PX-%06d" % i])
        table = self.path("PLAIN.DBF")
        run(["import", table, "--codepage", "1252", "--fields", PLAIN_FIELDS], stdin=to_csv(rows))
        run(["index", table, "NAME", self.path("NAME")])
        return table

    def memo_table(self, records=20000):
        rows = [["DELETED", "NAME", "NOTES", "QTY"]]
        for i in range(records):
            notes = "" if i % 5 == 0 else ('memo %d, "q" \r\n€ ' % i) * (i % 40)
            rows.append(["*" if i % 9 == 0 else "", "N%d" % i, notes, str(i % 1000)])
        table = self.path("MEMO.DBF")
        run(["import", table, "--codepage", "1252", "--fields", MEMO_FIELDS], stdin=to_csv(rows))
        return table

    def dump_to_file(self, name, args, threads):
        out = self.path(name)
        with open(out, "wb") as f:
            run(["dump", *args], threads=threads, stdout=f)
        with open(out, "rb") as f:
            data = f.read()
        # What a reserve of disk blocks ahead did not fill is given back.
        self.assertLessEqual(os.stat(out).st_blocks * 512, len(data) + 65536, args)
        return data

    def test_ThreadsGiveTheOneThreadText(self):
        plain = self.plain_table()
        memo = self.memo_table()
        index = self.path("NAME.NTX")
        cases = [
            [plain], [plain, "--raw"], [plain, "--for", "AMOUNT > 1000"],
            [plain, "--for", ".NOT. DELETED()"], [plain, "--index", index],
            [plain, "--index", index, "--for", "OK"], [plain, "--trim", "--iso-dates"],
            [plain, "--format", "jsonl"], [plain, "--format", "sql"],
            [memo], [memo, "--format", "jsonl"], [memo, "--format", "sql", "--table", "m"],
            [memo, "--for", "QTY < 500"],
        ]
        for args in cases:
            with self.subTest(args=args[1:], table=os.path.basename(args[0])):
                one = self.dump_to_file("one.out", args, 1)
                self.assertGreater(len(one), 2 << 20)
                self.assertEqual(self.dump_to_file("many.out", args, 4), one)
                self.assertEqual(run(["dump", *args]).stdout, one)
        lines = run(["dump", plain]).stdout.count(b"\r\n")
        breaks = sum(CITIES[i % len(CITIES)].count("\r\n") for i in range(60000))
        self.assertEqual(lines, 1 + 60000 + breaks)

    def test_AFileOpenedForAppendingKeepsWhatItHeld(self):
        plain = self.plain_table(records=30000)
        whole = run(["dump", plain]).stdout
        out = self.path("log.csv")
        with open(out, "wb") as f:
            f.write(b"before\n")
        with open(out, "ab") as f:
            run(["dump", plain], stdout=f)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"before\n" + whole)

    def test_AWriteThatFailsIsAnErrorExit(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        plain = self.plain_table(records=30000)
        for args in ([plain], [plain, "--for", "OK"], [plain, "--format", "jsonl"],
                     [plain, "--index", self.path("NAME.NTX")]):
            for threads in (1, 4):
                with self.subTest(args=args[1:], threads=threads):
                    with open("/dev/full", "wb") as full:
                        result = run(["dump", *args], threads=threads, stdout=full, status=1)
                    self.assertIn(b"cannot write standard output", result.stderr)


if __name__ == "__main__":
    args = sys.argv[1:]
    DB = args[args.index("--db") + 1]
    del args[args.index("--db"):args.index("--db") + 2]
    unittest.main(argv=[sys.argv[0]] + args)
