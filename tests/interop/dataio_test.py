"""quorvel-db dump and import as other tools take their data: CSV read by Python's csv module,
JSON lines by its json module, SQL loaded by sqlite3 (and by psql into a throwaway PostgreSQL
cluster where this machine has one); import --like round trips, --delimiter, header names.

Run by CTest as: /usr/bin/python3 dataio_test.py --db EXE DataIoTest.test_X
"""
import csv
import datetime
import glob
import io
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

import dbfread

DB = None
FIELDS = "NAME C(30), NOTES M, AMOUNT N(8,2), QTY N(5), SINCE D, OK L"
# (deleted, name, notes, amount, qty, since, ok) as typed values; text as stored, its padding
# aside: every byte that quoting or escaping could get wrong, in code page 1252.
ROWS = [
    (False, "O'Neil \"Q\" \\ back, slash", "line1\r\n\\.\n\\q\n.quit\n;\ngo\n'; DROP TABLE t; --\r",
     -0.5, 7, datetime.date(2024, 2, 29), True),
    (True, "  ctl \x01\x1b[2J\x7f\t end", "é € ü\ttab", None, None, None, None),
    (False, "", "", 12.0, -3, datetime.date(1999, 12, 31), False),
    (False, "Ünïcödé €uro", "x" * 700, 0.0, 0, None, None),
]


def run(*args, stdin=b"", status=0):
    result = subprocess.run([DB, *args], input=stdin, capture_output=True, check=False)
    if result.returncode != status:
        raise AssertionError("%s: status %d, not %d: %s" % (args, result.returncode, status,
                                                          result.stderr.decode("utf-8", "replace")))
    return result


def to_csv(rows, delimiter=","):
    out = io.StringIO(newline="")
    csv.writer(out, delimiter=delimiter, lineterminator="\r\n").writerows(rows)
    return out.getvalue().encode("utf-8")


def read_bytes(path, size=-1):
    with open(path, "rb") as f:
        return f.read(size)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def csv_rows(data):
    return list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))


def text_of(value):
    """A value as import reads it from CSV."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.date):
        return value.isoformat()
    return str(value)


class DataIoTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvdataio")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def every_kind(self):
        """ROWS in a table of code page 1252, with a NUL inside one name and NULs as the
        padding of another, as other writers leave them."""
        header = ["DELETED", "NAME", "NOTES", "AMOUNT", "QTY", "SINCE", "OK"]
        rows = [["*" if r[0] else ""] + [text_of(v) for v in r[1:]] for r in ROWS]
        table = self.path("T.DBF")
        run("import", table, "--codepage", "1252", "--fields", FIELDS, stdin=to_csv([header] + rows))
        data = bytearray(read_bytes(table))
        header_length = int.from_bytes(data[8:10], "little")
        record_length = int.from_bytes(data[10:12], "little")
        third = header_length + 2 * record_length
        data[third + 1:third + 31] = b"A\x00B" + b"\x00" * 27  # a NUL inside, NULs after
        write_bytes(table, data)
        return table

    def expected(self):
        """The rows as typed values, the patched third name included."""
        rows = [list(r) for r in ROWS]
        rows[2][1] = "A\x00B"
        return rows

    def test_CsvTrimAndIsoDatesAsPythonsCsvReadsThem(self):
        table = self.every_kind()
        expected = self.expected()
        widths = {"NAME": 30, "AMOUNT": 8, "QTY": 5}

        def padded(name, value):
            text = "A\x00B" + "\x00" * 27 if value == "A\x00B" else text_of(value)
            if name == "NAME":
                return text.ljust(widths[name])
            if name in ("AMOUNT", "QTY"):
                return ("" if value is None else ("%.2f" % value if name == "AMOUNT" else str(value))).rjust(widths[name])
            if name == "SINCE":
                return value.strftime("%Y%m%d") if value else " " * 8
            if name == "OK":
                return text_of(value) or " "
            return text
        names = ["NAME", "NOTES", "AMOUNT", "QTY", "SINCE", "OK"]
        cases = [  # (options, the value a field's row shows)
            ([], lambda n, v: padded(n, v)),
            (["--trim"], lambda n, v: padded(n, v).rstrip(" \x00") if n == "NAME" else
             padded(n, v) if n == "NOTES" else padded(n, v).strip()),
            (["--iso-dates"], lambda n, v: v.isoformat() if n == "SINCE" and v else padded(n, v)),
            (["--trim", "--iso-dates"], lambda n, v: text_of(v) if n not in ("AMOUNT",) or v is None
             else "%.2f" % v),
        ]
        for options, shown in cases:
            with self.subTest(options=options):
                rows = csv_rows(run("dump", table, *options).stdout)
                self.assertEqual(rows[0], ["DELETED"] + names)
                want = [["*" if r[0] else ""] + [shown(n, v) for n, v in zip(names, r[1:])]
                        for r in expected]
                self.assertEqual(rows[1:], want)

    def test_JsonLinesAsPythonsJsonReadsThem(self):
        table = self.every_kind()
        lines = run("dump", table, "--format", "jsonl").stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")  # every line ends with LF, one object a line
        got = [json.loads(line) for line in lines[:-1]]
        names = ["NAME", "NOTES", "AMOUNT", "QTY", "SINCE", "OK"]
        want = []
        for deleted, *values in self.expected():
            row = {"_deleted": deleted}
            for name, value in zip(names, values):
                row[name] = value.isoformat() if isinstance(value, datetime.date) else value
            want.append(row)  # the leading blanks of "  ctl" are the text's own
        self.assertEqual(got, want)
        # Numbers are numbers, with the places the field stores.
        self.assertIn('"AMOUNT":-0.50,', lines[0])
        self.assertIn('"QTY":7,', lines[0])

    def test_SqlAsSqlite3LoadsIt(self):
        table = self.every_kind()
        sql = run("dump", table, "--format", "sql").stdout
        rows = self.sqlite_rows(sql, "t")
        want = []
        for deleted, name, notes, amount, qty, since, ok in self.expected():
            want.append((int(deleted), name.replace("\x00", ""), notes, amount, qty,
                         since.isoformat() if since else None, None if ok is None else int(ok)))
        self.assertEqual(rows, want)
        # --table names the table; a name that needs quotes is quoted.
        named = run("dump", table, "--format", "sql", "--table", 'my "odd" table').stdout
        self.assertEqual(len(self.sqlite_rows(named, 'my "odd" table')), len(ROWS))

    def sqlite_rows(self, sql, table):
        db = self.path("x%d.db" % len(os.listdir(self.dir)))
        subprocess.run(["sqlite3", "-bail", db], input=sql, check=True, capture_output=True)
        con = sqlite3.connect(db)
        try:
            columns = [r[1] for r in con.execute('PRAGMA table_info("%s")' % table.replace('"', '""'))]
            self.assertEqual(columns, ["_deleted", "name", "notes", "amount", "qty", "since", "ok"])
            types = [r[2].lower() for r in con.execute('PRAGMA table_info("%s")' % table.replace('"', '""'))]
            self.assertEqual(types, ["boolean", "text", "text", "numeric(8,2)", "integer", "date",
                                     "boolean"])
            return con.execute('SELECT * FROM "%s"' % table.replace('"', '""')).fetchall()
        finally:
            con.close()

    def test_SqlAsPsqlLoadsIt(self):
        # Debian keeps the server's programs out of PATH, under /usr/lib/postgresql/VERSION/bin.
        path = os.pathsep.join([os.environ.get("PATH", "")] +
                               sorted(glob.glob("/usr/lib/postgresql/*/bin"), reverse=True))
        initdb, pg_ctl, psql = (shutil.which(p, path=path) for p in ("initdb", "pg_ctl", "psql"))
        if not (initdb and pg_ctl and psql):
            self.skipTest("no PostgreSQL on this machine")
        table = self.every_kind()
        sql_file = self.path("t.sql")
        write_bytes(sql_file, run("dump", table, "--format", "sql").stdout)
        cluster = tempfile.mkdtemp(prefix="qvpg")
        self.addCleanup(shutil.rmtree, cluster, True)
        as_user = []
        if os.geteuid() == 0:  # the server refuses to run as root
            as_user = [shutil.which("runuser", path=path + os.pathsep + "/usr/sbin:/sbin") or "runuser",
                       "-u", "postgres", "--"]
            shutil.chown(cluster, "postgres")
            os.chmod(self.dir, 0o755)
            os.chmod(sql_file, 0o644)

        def pg(*args, **kw):
            return subprocess.run(as_user + list(args), check=True, capture_output=True, **kw)
        pg(initdb, "-D", cluster + "/data", "-E", "UTF8", "--locale=C.UTF-8", "-A", "trust")
        pg(pg_ctl, "-D", cluster + "/data", "-w", "-l", cluster + "/log",
           "-o", "-k %s -c listen_addresses=''" % cluster, "start")
        self.addCleanup(pg, pg_ctl, "-D", cluster + "/data", "-m", "immediate", "stop")
        pg(psql, "-h", cluster, "-d", "postgres", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", sql_file)
        out = pg(psql, "-h", cluster, "-d", "postgres", "-X", "-A", "-t", "-c",
                 "SELECT json_agg(t) FROM t").stdout
        got = json.loads(out.decode("utf-8"))
        want = []
        for deleted, name, notes, amount, qty, since, ok in self.expected():
            want.append({"_deleted": deleted, "name": name.replace("\x00", ""), "notes": notes,
                         "amount": amount, "qty": qty, "since": since.isoformat() if since else None,
                         "ok": ok})
        self.assertEqual(got, want)

    def test_LikeGivesBackTheDemoTables(self):
        demo = self.path("demo")
        run("demo", demo)
        dumps = {}
        for name in ("CUSTOMER", "ORDERS", "EMPTY"):
            original = os.path.join(demo, name + ".DBF")
            dumped = dumps[name] = run("dump", original).stdout
            for options in ([], ["--trim", "--iso-dates"]):
                with self.subTest(table=name, options=options):
                    copy = self.path("%s%d.DBF" % (name, len(options)))
                    out = run("import", copy, "--like", original,
                              stdin=run("dump", original, *options).stdout).stdout.decode()
                    self.assertIn("records, fields", out)
                    self.assertEqual(run("dump", copy).stdout, dumped)  # memos, deletion marks
                    read = dbfread.DBF(copy)
                    self.assertEqual([(f.name, f.type, f.length, f.decimal_count) for f in read.fields],
                                     [(f.name, f.type, f.length, f.decimal_count)
                                      for f in dbfread.DBF(original).fields])
                    self.assertEqual(read_bytes(copy, 30)[29], read_bytes(original, 30)[29])
        rows = csv_rows(dumps["CUSTOMER"])  # what the round trip held
        self.assertTrue(any(r[0] == "*" for r in rows) and any("\r\n" in r[-1] for r in rows))

    def test_IsoDatesComeBackAsDates(self):
        demo = self.path("demo")
        run("demo", demo)
        data = run("dump", os.path.join(demo, "ORDERS.DBF"), "--trim", "--iso-dates").stdout
        run("import", self.path("BACK.DBF"), stdin=data)  # fields worked out from the values
        read = dbfread.DBF(self.path("BACK.DBF"))
        self.assertEqual([(f.name, f.type) for f in read.fields][:3],
                         [("ORDERNO", "N"), ("CUSTNO", "N"), ("ORDERED", "D")])
        self.assertEqual([r[3] for r in csv_rows(run("dump", self.path("BACK.DBF")).stdout)],
                         [r[3] for r in csv_rows(run("dump", os.path.join(demo, "ORDERS.DBF")).stdout)])
        # edit takes the ISO form as well as the stored one.
        result = run("edit", self.path("BACK.DBF"),
                     stdin=b"set 1 ORDERED 2026-12-22\nset 2 ORDERED 20261223\nset 3 ORDERED 2026-13-01\n",
                     status=1).stdout.decode().splitlines()
        self.assertEqual(result[:2], ["ok 1", "ok 2"])
        self.assertTrue(result[2].startswith("error: ORDERED: not a date"), result[2])
        dates = [r["ORDERED"] for r in dbfread.DBF(self.path("BACK.DBF"), ignore_missing_memofile=True)]
        self.assertEqual(dates[:2], [datetime.date(2026, 12, 22), datetime.date(2026, 12, 23)])

    def test_DelimiterAndHeaderNames(self):
        header = ["first name", "e-mail", "2024 total", "NAME", "name x", "Größe"]
        row = ["Åsa", "a@b.c, d", "12,5", "x", "y", "1.5"]
        cases = [(";", ";"), ("\t", "tab"), ("\t", "\t"), ("|", "|")]
        for delimiter, option in cases:
            with self.subTest(delimiter=option):
                table = self.path("H%d.DBF" % len(os.listdir(self.dir)))
                result = run("import", table, "--delimiter", option,
                             stdin=to_csv([header, row], delimiter))
                read = dbfread.DBF(table)
                self.assertEqual(read.field_names,
                                 ["FIRST_NAME", "E_MAIL", "F2024_TOTA", "NAME", "NAME_X", "GR__E"])
                self.assertEqual(list(next(iter(read)).values()),
                                 ["Åsa", "a@b.c, d", "12,5", "x", "y", 1.5])
                self.assertEqual(result.stderr.decode().splitlines(), [
                    'quorvel-db: line 1, column 1: "first name" is the field FIRST_NAME',
                    'quorvel-db: line 1, column 2: "e-mail" is the field E_MAIL',
                    'quorvel-db: line 1, column 3: "2024 total" is the field F2024_TOTA',
                    'quorvel-db: line 1, column 5: "name x" is the field NAME_X',
                    'quorvel-db: line 1, column 6: "Größe" is the field GR__E'])
        # --append matches a made name with the table's field.
        run("import", table, "--append", "--delimiter", "|", stdin=to_csv([["first name"], ["Bo"]], "|"))
        self.assertEqual([r["FIRST_NAME"] for r in dbfread.DBF(table)], ["Åsa", "Bo"])
        # Without --delimiter the commas of a semicolon file are no separators of it.
        result = run("import", self.path("SEMI.DBF"), stdin=to_csv([["a", "b"], ["1", "2"]], ";"))
        self.assertEqual(dbfread.DBF(self.path("SEMI.DBF")).field_names, ["A_B"])

    def test_WrongOptionsAreRefused(self):
        demo = self.path("demo")
        run("demo", demo)
        customer = os.path.join(demo, "CUSTOMER.DBF")
        cases = [  # (arguments, the message)
            (["dump", customer, "--format", "xml"], "--format: one of csv, jsonl, sql"),
            (["dump", customer, "--table", "x"], "--table goes with --format sql"),
            (["dump", customer, "--raw", "--trim"], "--raw writes the stored bytes as CSV"),
            (["dump", customer, "--raw", "--format", "jsonl"], "--raw writes the stored bytes"),
            (["import", self.path("N.DBF"), "--delimiter", '"'], "--delimiter: one character"),
            (["import", self.path("N.DBF"), "--delimiter", ";;"], "--delimiter: one character"),
            (["import", self.path("N.DBF"), "--like", customer, "--fields", "A C(1)"],
             "--fields or --like, not both"),
            (["import", customer, "--like", customer, "--append"], "drop --like"),
        ]
        for args, message in cases:
            with self.subTest(args=args[2:]):
                result = run(*args, stdin=b"A\r\n1\r\n", status=2)
                self.assertIn(message, result.stderr.decode())
        self.assertFalse(os.path.exists(self.path("N.DBF")))
        # A --like table that is not there is an error naming it; nothing is made.
        result = run("import", self.path("N.DBF"), "--like", self.path("NONE.DBF"),
                     stdin=b"A\r\n1\r\n", status=1)
        self.assertIn("NONE.DBF", result.stderr.decode())
        self.assertFalse(os.path.exists(self.path("N.DBF")))


if __name__ == "__main__":
    DB = sys.argv[sys.argv.index("--db") + 1]
    del sys.argv[1:sys.argv.index("--db") + 2]
    unittest.main()
