"""The programs as users meet them: install, manual pages, --help, --version, wrong use, the
modes of the files they write again.

Run by CTest as: /usr/bin/python3 cli_test.py --build DIR --quorvel EXE --db EXE --source DIR
CliTest.test_X
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ARGS = {}


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, check=False, **kw)


def man_text(page, width, *options):
    """The page as man shows it, without the overstrikes of bold and underline."""
    shown = run("man", *options, "-l", page, env=dict(os.environ, MANWIDTH=str(width)))
    return shown, re.sub(".\b", "", shown.stdout.decode())


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvcli")
        self.addCleanup(shutil.rmtree, self.dir)

    def test_Installed(self):
        prefix = os.path.join(self.dir, "prefix")
        result = run("cmake", "--install", ARGS["build"], "--prefix", prefix)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        for program in ("quorvel", "quorvel-db"):
            exe = os.path.join(prefix, "bin", program)
            self.assertTrue(os.access(exe, os.X_OK), exe)
            version = run(exe, "--version")
            self.assertEqual((version.returncode, version.stdout.decode().split()[0]), (0, program))
            page = os.path.join(prefix, "share", "man", "man1", program + ".1")
            self.assertIn("SYNOPSIS", man_text(page, 80)[1])
        # The installed tool works on its own.
        db = os.path.join(prefix, "bin", "quorvel-db")
        self.assertEqual(run(db, "demo", os.path.join(self.dir, "t")).returncode, 0)
        info = run(db, "info", os.path.join(self.dir, "t", "CUSTOMER"))
        self.assertIn("Fields:", info.stdout.decode())

    def test_ManualPages(self):
        # Every command of quorvel-db --help has its section in the manual page.
        pages = os.path.join(ARGS["source"], "doc", "man")
        for page in ("quorvel.1", "quorvel-db.1"):
            with self.subTest(page):
                shown, text = man_text(os.path.join(pages, page), 80, "--warnings")
                self.assertEqual(shown.returncode, 0)
                self.assertEqual(shown.stderr.decode(), "", "warnings from " + page)
                for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT"):
                    self.assertIn("\n" + section, text)
        help_text = run(ARGS["db"], "--help").stdout.decode()
        db_page = man_text(os.path.join(pages, "quorvel-db.1"), 200)[1]
        commands = [line.split()[0] for line in help_text.splitlines() if line.startswith("  ")
                    and not line.startswith("   ")]
        self.assertIn("import", commands)
        for command in commands:
            self.assertRegex(db_page, r"\n       %s " % command, command)
        editor_page = man_text(os.path.join(pages, "quorvel.1"), 200)[1]
        for key in ("F1", "Shift-F1", "F2, Shift-F2", "F3, C", "F4", "F5", "F6", "F7", "F8", "Tab, Shift-Tab",
                    "Ctrl-PgUp", "NO_COLOR", "QUORVEL_DRIVE_", "1,000,000,000"):
            self.assertIn(key, editor_page)

    def test_HelpVersionAndWrongUse(self):
        cases = [  # program, arguments, exit status, where the text goes, a part of it
            ("quorvel", ["--help"], 0, "stdout", "usage: quorvel [DIR]"),
            ("quorvel", ["-h"], 0, "stdout", "usage: quorvel [DIR]"),
            ("quorvel", ["--version"], 0, "stdout", "quorvel "),
            ("quorvel", ["--frobnicate"], 2, "stderr", "unknown option --frobnicate"),
            ("quorvel", ["a", "b"], 2, "stderr", "one directory at most"),
            ("quorvel", ["/no/such/dir"], 1, "stderr", "/no/such/dir: No such file or directory"),
            ("db", ["--help"], 0, "stdout", "usage: quorvel-db COMMAND ARGS"),
            ("db", ["--version"], 0, "stdout", "quorvel-db "),
            ("db", ["import", "--help"], 0, "stdout", "usage: quorvel-db import FILE"),
            ("db", [], 2, "stderr", "no command given"),
            ("db", ["-x"], 2, "stderr", "unknown option -x"),
            ("db", ["frob"], 2, "stderr", "unknown command frob"),
            ("db", ["import", "T.DBF", "--bogus"], 2, "stderr", "usage: quorvel-db import"),
            ("db", ["import", "T.DBF", "--codepage", "1257"], 2, "stderr", "--codepage: one of 437"),
            ("db", ["import", "T.DBF", "--fields", "NAME X(3)"], 2, "stderr", "--fields:"),
            ("db", ["import", "T.DBF", "--index", "I.NTX"], 2, "stderr", "--index goes with --append"),
        ]
        for program, args, status, stream, text in cases:
            with self.subTest(program=program, args=args):
                result = run(ARGS[program], *args, cwd=self.dir, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, status)
                out, err = result.stdout.decode(), result.stderr.decode()
                self.assertIn(text, out if stream == "stdout" else err)
                self.assertEqual(err if stream == "stdout" else out, "")
        self.assertEqual(os.listdir(self.dir), [])

    def test_WrongCommandLineNamesTheFault(self):
        # The fault named after the command's name, then the command's usage line: status 2,
        # nothing on standard output, nothing written.
        dump = ("usage: quorvel-db dump FILE [--index INDEX.NTX] [--for EXPR] [--raw] [--trim] "
                "[--iso-dates] [--format csv|jsonl|sql] [--table NAME]\n")
        cases = [  # arguments, standard error
            (["dump", "X.DBF", "--bogus"], "quorvel-db dump: unknown option --bogus\n" + dump),
            (["dump", "X.DBF", "--index"], "quorvel-db dump: missing value for --index\n" + dump),
            (["dump", "--raw"], "quorvel-db dump: missing argument FILE\n" + dump),
            (["index", "T.DBF", "NAME"], "quorvel-db index: missing argument OUT.NTX\n"
             "usage: quorvel-db index FILE KEYEXPR OUT.NTX\n"),
            (["check", "T.DBF", "I.NTX", "J"], "quorvel-db check: extra argument J\n"
             "usage: quorvel-db check FILE [INDEX.NTX]\n"),
            (["info", "--bogus"], "quorvel-db info: unknown option --bogus\n"
             "usage: quorvel-db info FILE\n"),
            (["demo", "D", "--force"], "quorvel-db demo: unknown option --force\n"
             "usage: quorvel-db demo DIR\n"),
            (["pack", "T.DBF", "--index"], "quorvel-db pack: missing value for --index\n"
             "usage: quorvel-db pack FILE [--index INDEX.NTX ...]\n"),
            (["edit", "T.DBF", "--wait", "x"], "quorvel-db edit: --wait: x is not a number of "
             "seconds from 0 to 86400\n"
             "usage: quorvel-db edit FILE [--index INDEX.NTX ...] [--wait SECONDS]\n"),
            (["import", "T.DBF", "--append", "--bogus", "x"], "quorvel-db import: unknown option "
             "--bogus\nusage: quorvel-db import FILE [--fields TEXT | --like TABLE] [--codepage N] "
             "[--delimiter C] [--append [--index INDEX.NTX]...] < CSV\n"),
            (["import", "T.DBF", "--codepage", "x"], "quorvel-db: --codepage: one of 437, 737, "
             "850, 852, 857, 860, 861, 863, 865, 866, 874, 932, 936, 949, 950, 1250, 1251, 1252, "
             "1253, 1254, 1255, 1256, 10000, 10006, 10007, 10029\n"),
            (["dump", "X.DBF", "--\x1b[2J"], "quorvel-db dump: unknown option --\\x1B[2J\n" + dump),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                result = run(ARGS["db"], *args, cwd=self.dir, stdin=subprocess.DEVNULL)
                self.assertEqual((result.returncode, result.stdout.decode(), result.stderr.decode()),
                                 (2, "", err))
        self.assertEqual(os.listdir(self.dir), [])

    def test_InfoShowsAFieldNameOfControlBytesEscaped(self):
        # A header is outside input: a field name holding an escape sequence is shown as
        # \xHH, never written to the terminal as it stands.
        name = b"A\x1b[31mX".ljust(11, b"\0")
        header = struct.pack("<BBBBIHH", 3, 126, 1, 1, 1, 65, 6) + b"\0" * 20
        field = name + b"C" + b"\0" * 4 + bytes([5, 0]) + b"\0" * 14
        path = os.path.join(self.dir, "ESC.DBF")
        with open(path, "wb") as f:
            f.write(header + field + b"\r" + b" hello" + b"\x1a")
        info = run(ARGS["db"], "info", path)
        self.assertEqual(info.returncode, 0, info.stderr.decode())
        self.assertNotIn(b"\x1b", info.stdout)
        self.assertIn("A\\x1B[31mX", info.stdout.decode())

    def test_FilesWrittenAgainKeepTheirMode(self):
        # Under umask 022, `index` and `pack --index` leave the 0664 of a shared folder's
        # table, memo file and index as it was, and a new index takes its table's mode.
        tables = os.path.join(self.dir, "tables")
        self.assertEqual(run(ARGS["db"], "demo", tables).returncode, 0)
        path = lambda name: os.path.join(tables, name)
        for name in ("CUSTOMER.DBF", "CUSTOMER.DBT", "CUSTNAME.NTX"):
            os.chmod(path(name), 0o664)
        table = path("CUSTOMER.DBF")
        for step in (["index", table, "NAME", path("CUSTNAME.NTX")],
                     ["pack", table, "--index", path("CUSTNAME.NTX")],
                     ["index", table, "CITY", path("NEW.NTX")]):
            result = run(ARGS["db"], *step, preexec_fn=lambda: os.umask(0o022))
            self.assertEqual(result.returncode, 0, result.stderr.decode())
        for name in ("CUSTOMER.DBF", "CUSTOMER.DBT", "CUSTNAME.NTX", "NEW.NTX"):
            self.assertEqual(oct(os.stat(path(name)).st_mode & 0o777), oct(0o664), name)

    def test_EditorStartsInTheDirectoryGiven(self):
        tables = os.path.join(self.dir, "tables")
        self.assertEqual(run(ARGS["db"], "demo", tables).returncode, 0)
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir("/")
            os.environ.update(TERM="xterm", NO_COLOR="")
            os.execv(ARGS["quorvel"], [ARGS["quorvel"], tables])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        seen = b""
        def wait_for(text, seconds=20):
            nonlocal seen
            end = time.time() + seconds
            while text not in seen and time.time() < end:
                if select.select([fd], [], [], 0.2)[0]:
                    try:
                        seen += os.read(fd, 65536)
                    except OSError:
                        break
            return text in seen
        try:
            self.assertTrue(wait_for(b"to continue"), "no title screen")
            os.write(fd, b"\r")
            self.assertTrue(wait_for(b"CUSTOMER.DBF"), "the tables of DIR are not listed")
            self.assertTrue(wait_for(b"ORDERS.DBF"))
        finally:
            os.kill(pid, signal.SIGTERM)
            wait_for(b"\0", 2)
            _, status = os.waitpid(pid, 0)
            os.close(fd)
        self.assertEqual(os.waitstatus_to_exitcode(status), 128 + signal.SIGTERM)


if __name__ == "__main__":
    argv = sys.argv[1:]
    for name in ("build", "quorvel", "db", "source"):
        i = argv.index("--" + name)
        ARGS[name] = argv[i + 1]
        del argv[i:i + 2]
    unittest.main(argv=[sys.argv[0]] + argv)
