"""Memo files of FoxPro, Visual FoxPro and dBase IV tables with other programs.

FoxPro tables and their .FPT, written by python3-dbf in blocks of 64 and 1024 bytes, are
dumped by quorvel-db as dbfread reads them, then edited and packed by quorvel-db and read
back with dbfread and python3-dbf. A Visual FoxPro .FPT (its memo fields hold the block as a
4-byte integer) is read and appended to by the engine and read back by both. dBase IV tables
with their .DBT, built byte by byte (python3-dbf does not write them), go the same way as the
FoxPro ones.
"""
import argparse
import csv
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

ENGINE = DB = None
ENCODING = "cp437"
# name, memo; the third row is deleted before any program reads the table
ROWS = [
    ("ALPHA", "short"),
    ("BETA", "x" * 100),
    ("GAMMA", "deleted, so packed away"),
    ("DELTA", ""),
    ("EPSILON", "line one\r\nline two, \"quoted\""),
    ("ZETA", "y" * 5000),
    ("ETA", "\u00fcber"),
]
DELETED = 2


def run(*args, stdin=None, encoding="utf-8"):
    """The output of a command that must succeed: quorvel-db's in UTF-8, the engine's bytes
    as stored."""
    result = subprocess.run(args, input=stdin, capture_output=True, check=False)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (args, result.returncode, result.stderr.decode()))
    return result.stdout.decode(encoding)


def read_bytes(path, size=-1):
    with open(path, "rb") as f:
        return f.read(size)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


class MemoFormatsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvmemo")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def dump(self, table):
        """(deleted, name, memo) of every record, as quorvel-db dump gives them."""
        rows = list(csv.reader(io.StringIO(run(DB, "dump", table), newline="")))
        self.assertEqual(rows[0], ["DELETED", "NAME", "NOTES"])
        return [(d == "*", n.rstrip(), m) for d, n, m in rows[1:]]

    def dbfread_rows(self, table, strip_nul=False):
        """(deleted, name, memo) of every record in file order, as dbfread reads them."""
        read = dbfread.DBF(table, encoding=ENCODING, char_decode_errors="strict")
        rows = [(False, r["NAME"], r["NOTES"] or "") for r in read]
        flags = [(r[0] == 0x2A) for r in self.raw_records(table)]
        deleted = iter([(True, r["NAME"], r["NOTES"] or "") for r in read.deleted])
        live = iter(rows)
        out = [next(deleted) if flag else next(live) for flag in flags]
        if strip_nul:
            out = [(d, n, m.rstrip("\x00")) for d, n, m in out]
        return out

    def python_dbf_rows(self, table):
        t = dbf.Table(table, codepage=ENCODING)
        t.open(mode=dbf.READ_ONLY)
        try:
            return [(dbf.is_deleted(r), r.name.rstrip(), r.notes) for r in t]
        finally:
            t.close()

    def raw_records(self, table):
        data = read_bytes(table)
        count, header, length = struct.unpack("<IHH", data[4:12])
        return [data[header + i * length: header + (i + 1) * length] for i in range(count)]

    def expected(self):
        return [(i == DELETED, n, m) for i, (n, m) in enumerate(ROWS)]

    def edit_and_pack(self, table, memo, read_back):
        """Changes a memo, appends a record with one and packs; each step is read back."""
        changed = "changed by quorvel-db " * 40
        out = run(DB, "edit", table, stdin=("set 2 NOTES %s\nappend NAME THETA NOTES %s\n"
                                            % (quoted(changed), quoted("appended"))).encode())
        self.assertNotIn("error", out)
        want = self.expected()
        want[1] = (False, "BETA", changed)
        want.append((False, "THETA", "appended"))
        self.assertEqual(read_back(table), want)
        self.assertEqual(self.dump(table), want)
        size, head = os.path.getsize(memo), read_bytes(memo, 512)
        run(DB, "pack", table)
        del want[DELETED]
        self.assertEqual(read_back(table), want)
        self.assertEqual(self.dump(table), want)
        self.assertLess(os.path.getsize(memo), size, "the deleted and replaced memos are gone")
        self.assertIn("sound", run(DB, "check", table))
        return head, read_bytes(memo, 512)

    def test_FoxProMemosOfPythonDbfInBlocksOf64And1024(self):
        for memo_size, block in ((64, 64), (2, 1024)):  # python3-dbf counts 2 as 2 x 512
            with self.subTest(block=block):
                table = self.path("fox%d.dbf" % block)
                t = dbf.Table(table, "name C(10); notes M", dbf_type="fp", memo_size=memo_size,
                              codepage=ENCODING)
                t.open(mode=dbf.READ_WRITE)
                for row in ROWS:
                    t.append(row)
                dbf.delete(t[DELETED])
                t.close()
                memo = table[:-4] + ".fpt"
                self.assertEqual(struct.unpack(">H", read_bytes(memo, 8)[6:8])[0], block)
                self.assertEqual(self.dbfread_rows(table), self.expected())
                self.assertEqual(self.dump(table), self.expected())
                self.assertIn("sound", run(DB, "check", table))
                before, after = self.edit_and_pack(table, memo, self.dbfread_rows)
                self.assertEqual(after[6:8], before[6:8], "the block size is kept")
                self.assertEqual(read_bytes(table, 1), b"\xf5")
                self.assertEqual(self.python_dbf_rows(table), self.dbfread_rows(table))

    def test_VisualFoxProMemoFileReadAndAppendedByTheEngine(self):
        table = self.path("vfp.dbf")
        t = dbf.Table(table, "name C(10); notes M", dbf_type="vfp", codepage=ENCODING)
        t.open(mode=dbf.READ_WRITE)
        for row in ROWS:
            t.append(row)
        t.close()
        memo = self.path("vfp.fpt")
        records = self.raw_records(table)
        self.assertEqual(len(records[0]), 1 + 10 + 4, "a memo field of 4 bytes")
        blocks = [struct.unpack("<I", r[11:15])[0] for r in records]
        read = [r["NOTES"] or "" for r in dbfread.DBF(table, encoding=ENCODING)]
        for block, want in zip(blocks, read):
            if block:
                self.assertEqual(run(ENGINE, "fpt-read", memo, str(block), encoding=ENCODING).rstrip("\n"),
                                 want.replace("\r", "\\r").replace("\n", "\\n"))

        new = int(run(ENGINE, "fpt-append", memo, "appended by the engine\\r\\nline two"))
        self.assertGreater(new, max(blocks))
        data = bytearray(read_bytes(table))
        header = struct.unpack("<H", data[8:10])[0]
        data[header + 11: header + 15] = struct.pack("<I", new)
        write_bytes(table, bytes(data))
        want = ["appended by the engine\r\nline two"] + read[1:]
        self.assertEqual([r["NOTES"] or "" for r in dbfread.DBF(table, encoding=ENCODING)], want)
        self.assertEqual([r[2] for r in self.python_dbf_rows(table)], want)

    def write_dbase4(self, table, block):
        """A dBase IV table (0x8B) of ROWS with its .DBT in blocks of `block` bytes."""
        memo = bytearray(max(block, 512))
        pointers = []
        for _, text in ROWS:
            if not text:
                pointers.append(0)
                continue
            data = text.encode(ENCODING)
            pointers.append(len(memo) // block)
            stored = b"\xff\xff\x08\x00" + struct.pack("<I", len(data) + 8) + data
            memo += stored + b"\x00" * (-len(stored) % block)
        memo[0:4] = struct.pack("<I", len(memo) // block)
        memo[20:22] = struct.pack("<H", block)
        write_bytes(table[:-4] + ".dbt", bytes(memo))
        fields = b"".join(name.ljust(11, b"\x00") + kind + b"\x00" * 4 + bytes([width]) + b"\x00" * 15
                          for name, kind, width in ((b"NAME", b"C", 10), (b"NOTES", b"M", 10)))
        head = struct.pack("<BBBBIHH", 0x8B, 126, 12, 31, len(ROWS), 32 + 64 + 1, 21) + b"\x00" * 20
        records = b"".join((b"*" if i == DELETED else b" ") + name.encode().ljust(10) +
                           (b"%10d" % p if p else b" " * 10)
                           for i, ((name, _), p) in enumerate(zip(ROWS, pointers)))
        write_bytes(table, head + fields + b"\x0d" + records + b"\x1a")
        return table[:-4] + ".dbt"

    def test_DbaseFourMemosInBlocksOf512And1024(self):
        # dbfread reads a dBase IV memo in 512-byte blocks and takes the stored length as the
        # text's, so it reads the 8 bytes after the text too: here the memo's zero padding.
        def dbfread_of_dbase4(table):
            return self.dbfread_rows(table, strip_nul=True)

        for block in (512, 1024):
            with self.subTest(block=block):
                table = self.path("db4_%d.dbf" % block)
                memo = self.write_dbase4(table, block)
                if block == 512:
                    self.assertEqual(dbfread_of_dbase4(table), self.expected())
                self.assertEqual(self.dump(table), self.expected())
                self.assertIn("sound", run(DB, "check", table))
                before, after = self.edit_and_pack(
                    table, memo, dbfread_of_dbase4 if block == 512 else self.dump)
                self.assertEqual(after[20:22], before[20:22], "the block size is kept")
                self.assertEqual(read_bytes(table, 1), b"\x8b")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--db", required=True)
    args, rest = parser.parse_known_args()
    ENGINE, DB = args.engine, args.db
    unittest.main(argv=[sys.argv[0]] + rest)
