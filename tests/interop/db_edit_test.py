#!/usr/bin/env python3
"""quorvel-db edit: the commands and their result lines, the wait for a held lock, and
stations editing keys and appending at once, their lines sent in bursts that go in groups,
while one of them is killed again and again in the middle of a group.

The stress test runs small here; `--large` (see the README) runs 8 stations x 10,000 edits
with 200 kills.
"""
import argparse
import csv
import fcntl
import io
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

DB = None
LARGE = False
LOCK_BASE = 1_000_000_000


def run(*args, stdin=""):
    return subprocess.run([DB, *args], input=stdin, capture_output=True, text=True)


def dump(table, *extra):
    out = run("dump", table, *extra)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    return list(csv.DictReader(io.StringIO(out.stdout, newline="")))


class Station:
    """One quorvel-db edit process, fed one command at a time."""

    def __init__(self, table, index):
        self.proc = subprocess.Popen(
            [DB, "edit", table, "--index", index, "--wait", "5"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, *commands):
        self.proc.stdin.write("".join(c + "\n" for c in commands))
        self.proc.stdin.flush()

    def result(self):
        return self.proc.stdout.readline().strip()

    def do(self, command):
        self.send(command)
        return self.result()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        self.proc.stdout.close()
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()
        self.proc.stdout.close()


class DbEditTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        out = run("demo", self.dir)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.table = os.path.join(self.dir, "CUSTOMER.DBF")
        self.index = os.path.join(self.dir, "CUSTNAME.NTX")

    def tearDown(self):
        self.tmp.cleanup()

    def check(self):
        out = run("check", self.table, self.index)
        self.assertEqual(out.returncode, 0, out.stderr)

    def test_CommandsAndResults(self):
        script = "\n".join([
            'set 3 NAME "AARON O""BRIEN"',
            "set 4 BALANCE 12.5",
            "set 5 SINCE 19991231",
            "set 6 ACTIVE F",
            'append NAME "ZZ NEW" BALANCE -3 NOTES "a memo"',
            "delete 7",
            "recall 7",
            "# a comment",
            '  # a "comment" with an "odd quote',
            "",
            "set 0 NAME X",
            "set 2 BALANCE twelve",
            "set 2 NOFIELD X",
            'append NAME "unclosed',
            "frobnicate 3",
        ]) + "\n"
        out = run("edit", self.table, "--index", self.index, stdin=script)
        self.assertEqual(out.returncode, 1)
        lines = out.stdout.splitlines()
        self.assertEqual(lines[:7], ["ok 3", "ok 4", "ok 5", "ok 6", "ok 301", "ok 7", "ok 7"])
        self.assertEqual(len(lines), 12)
        for line in lines[7:]:
            self.assertTrue(line.startswith("error: "), line)
        rows = dump(self.table)
        self.assertEqual(rows[2]["NAME"].rstrip(), 'AARON O"BRIEN')
        self.assertEqual(float(rows[3]["BALANCE"]), 12.5)
        self.assertEqual(rows[4]["SINCE"], "19991231")
        self.assertEqual(rows[5]["ACTIVE"], "F")
        self.assertEqual(rows[300]["NAME"].rstrip(), "ZZ NEW")
        self.assertEqual(rows[300]["NOTES"], "a memo")
        self.assertEqual(rows[6]["DELETED"], "")
        self.check()
        in_order = [r["NAME"] for r in dump(self.table, "--index", self.index)]
        self.assertEqual(in_order[0].rstrip(), 'AARON O"BRIEN')
        self.assertEqual(in_order[-1].rstrip(), "ZZ NEW")
        ok = run("edit", self.table, stdin="set 3 CITY PARIS\n")
        self.assertEqual((ok.returncode, ok.stdout), (0, "ok 3\n"))
        self.assertEqual(run("edit").returncode, 2)
        self.assertEqual(run("edit", self.table, "--wait", "x").returncode, 2)

    def test_AHeldLockIsWaitedForThenBusy(self):
        with open(self.table, "r+b") as held:
            fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, LOCK_BASE + 9)
            start = time.monotonic()
            out = run("edit", self.table, "--index", self.index, "--wait", "0.3",
                      stdin="set 9 NAME WAITED\nset 10 NAME FREE\n")
            waited = time.monotonic() - start
        self.assertEqual(out.returncode, 1)
        lines = out.stdout.splitlines()
        self.assertTrue(lines[0].startswith("busy: record 9"), lines[0])
        self.assertEqual(lines[1], "ok 10")
        self.assertGreaterEqual(waited, 0.3)
        with open(self.index, "r+b") as held:
            fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, LOCK_BASE)
            out = run("edit", self.table, "--index", self.index, "--wait", "0.2",
                      stdin="set 11 NAME KEYMOVE\nset 11 CITY NOKEY\n")
        self.assertEqual(out.stdout.splitlines()[0], "busy: index busy: " + self.index)
        self.assertEqual(out.stdout.splitlines()[1], "ok 11")
        self.check()

    def test_StationsEditingWhileOneIsKilled(self):
        stations, edits, kills = (8, 10_000, 200) if LARGE else (3, 300, 12)
        count = len(dump(self.table))
        rng = random.Random(1)
        # Station s owns the records r with r % (stations + 1) == s; the last group is the
        # victim's. names[r] is the last value an ok gave record r.
        names = {r: row["NAME"].rstrip() for r, row in enumerate(dump(self.table), 1)}
        in_flight = {}  # record -> the value a killed command may or may not have written
        appended, maybe_appended = [], []
        lock = threading.Lock()

        def commands(owner, n, seed):
            g = random.Random(seed)
            mine = [r for r in range(1, count + 1) if r % (stations + 1) == owner]
            for i in range(n):
                if g.random() < 0.15:
                    name = "APP %d %d %d" % (owner, seed, i)
                    yield None, name, 'append NAME "%s" CITY X' % name
                else:
                    r = g.choice(mine)
                    name = "K%05d %d %d" % (g.randrange(100000), owner, i)
                    yield r, name, 'set %d NAME "%s"' % (r, name)

        # Each station sends its commands ten at a time, so that its set lines go in groups.
        def station(owner):
            s = Station(self.table, self.index)
            mine = list(commands(owner, edits, owner))
            for first in range(0, len(mine), 10):
                burst = mine[first:first + 10]
                s.send(*(command for _, _, command in burst))
                for r, name, command in burst:
                    result = s.result()
                    self.assertTrue(result.startswith("ok "), command + " -> " + result)
                    with lock:
                        if r is None:
                            appended.append(name)
                        else:
                            names[r] = name
            s.close()

        def victim():
            g = random.Random(99)
            source = commands(stations, edits * kills, 1000)
            for k in range(kills):
                s = Station(self.table, self.index)
                for _ in range(g.randrange(1, 8)):
                    r, name, command = next(source)
                    self.assertTrue(s.do(command).startswith("ok "))
                    with lock:
                        if r is None:
                            appended.append(name)
                        else:
                            names[r] = name
                burst = [next(source) for _ in range(g.randrange(1, 20))]  # killed in its group
                s.send(*(command for _, _, command in burst))
                time.sleep(g.random() * 0.004)
                s.kill()
                with lock:
                    for r, name, _ in burst:
                        if r is None:
                            maybe_appended.append(name)
                        else:
                            in_flight.setdefault(r, set()).add(name)

        threads = [threading.Thread(target=station, args=(o,)) for o in range(stations)]
        threads.append(threading.Thread(target=victim))
        for t in threads:
            t.start()
        for t in threads:
            t.join()

        # A fresh station puts right an index that a kill left one change ahead.
        self.assertEqual(run("edit", self.table, "--index", self.index, stdin="").returncode, 0)
        self.check()
        rows = dump(self.table)
        for r in range(1, count + 1):
            now = rows[r - 1]["NAME"].rstrip()
            if now != names[r]:
                self.assertIn(now, in_flight.get(r, set()), "record %d lost an update" % r)
        added = [row["NAME"].rstrip() for row in rows[count:]]
        for name in appended:
            self.assertEqual(added.count(name), 1, name)
        extra = [n for n in added if n not in appended]
        for n in extra:  # a killed append leaves its whole record or none, never a blank one
            self.assertIn(n, maybe_appended, "unexpected record " + repr(n))
        self.assertLessEqual(len(extra), len(maybe_appended))
        in_order = dump(self.table, "--index", self.index)
        self.assertEqual(len(in_order), len(rows))
        keys = [row["NAME"] for row in in_order]
        self.assertEqual(keys, sorted(keys))
        print("%d stations x %d edits, %d kills: table and index agree, no update lost"
              % (stations, edits, kills), file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--db", required=True)
    parser.add_argument("--large", action="store_true")
    args, rest = parser.parse_known_args()
    DB = args.db
    LARGE = args.large
    unittest.main(argv=[sys.argv[0]] + rest)
