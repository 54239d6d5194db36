"""Code pages: tables of each code page family written by python3-dbf (or by bytes), a .cpg
written by GDAL, read by quorvel-db and compared with what dbfread reads.

Run by CTest as: /usr/bin/python3 code_page_test.py --db EXE CodePageTest.test_X
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbf
import dbfread

DB = None

# python codec, driver byte python3-dbf writes for it, three names in it.
FAMILIES = [
    ("cp1250", 0xC8, ["Łódź", "Žluťoučký kůň", "Győr"]),
    ("cp1251", 0xC9, ["Москва", "Київ", "Беларусь"]),
    ("cp1253", 0xCB, ["Αθήνα", "Θεσσαλονίκη", "Ήπειρος"]),
    ("cp1254", 0xCA, ["İstanbul", "Şanlıurfa", "Ağrı"]),
    ("cp1255", 0x7D, ["ירושלים", "חיפה", "אילת"]),
    ("cp1256", 0x7E, ["القاهرة", "دمشق", "بيروت"]),
    ("cp852", 0x1F, ["Kraków", "Brno ěščř", "Cluj-Napoca ş"]),
    ("cp866", 0x26, ["Новгород", "Ёлкино", "Щёлково"]),
    ("cp865", 0x08, ["Tromsø", "Ærø", "Åsgårdstrand"]),
    ("cp861", 0x67, ["Reykjavík", "Þingvellir", "Ísafjörður"]),
    ("cp737", 0x6A, ["Πάτρα", "Ηράκλειο", "Λάρισα"]),
    ("cp857", 0x6B, ["İzmir", "Çanakkale", "Muğla"]),
    ("cp874", 0x50, ["กรุงเทพ", "เชียงใหม่", "ภูเก็ต"]),
    ("cp932", 0x13, ["東京", "大阪市", "ｶﾀｶﾅ"]),
    ("cp936", 0x4D, ["北京", "上海市", "广州"]),
    ("cp949", 0x4E, ["서울", "부산광역시", "인천"]),
    ("cp950", 0x4F, ["臺北", "高雄市", "臺中"]),
    ("mac_cyrillic", 0x96, ["Москва", "Одесса", "Минск"]),
    ("mac_latin2", 0x97, ["Kraków", "Łódź", "Ústí"]),
    ("mac_roman", 0x04, ["Café", "Zürich", "Œuvre"]),
]
# The code page number quorvel-db takes for each codec.
NUMBERS = {"mac_cyrillic": 10007, "mac_latin2": 10029, "mac_roman": 10000}


def number_of(codec):
    return NUMBERS.get(codec) or int(codec[2:])


def run(*args, stdin=None, status=0, env=None):
    result = subprocess.run([DB, *args], input=stdin, capture_output=True, env=env)
    if result.returncode != status:
        raise AssertionError("%s gave %d: %s" % (args, result.returncode, result.stderr.decode()))
    return result


def names_of(dump_bytes):
    rows = list(csv.reader(io.StringIO(dump_bytes.decode("utf-8", "strict"), newline="")))
    return [row[1].rstrip() for row in rows[1:]]


def dbfread_names(path, codec=None):
    return [r["NAME"] for r in dbfread.DBF(path, load=True, encoding=codec, char_decode_errors="strict").records]


def table_by_bytes(path, driver, values, width):
    """A dBase III table with one C(width) field NAME, the values' bytes as they are."""
    header = bytearray(32)
    header[0] = 0x03
    header[1:4] = bytes([126, 1, 2])
    header[4:8] = len(values).to_bytes(4, "little")
    header[8:10] = (32 + 32 + 1).to_bytes(2, "little")
    header[10:12] = (1 + width).to_bytes(2, "little")
    header[29] = driver
    field = bytearray(32)
    field[0:4] = b"NAME"
    field[11] = ord("C")
    field[16] = width
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(field) + b"\r")
        for v in values:
            f.write(b" " + v.ljust(width, b" "))
        f.write(b"\x1a")


class CodePageTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvcodepage")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def python_dbf_table(self, name, codec, names):
        table = dbf.Table(self.path(name), "NAME C(24)", dbf_type="db3", codepage=codec)
        table.open(mode=dbf.READ_WRITE)
        for n in names:
            table.append((n,))
        table.close()
        return self.path(name)

    def test_EveryFamilyDumpsFindsEditsAndImportsAsDbfreadReadsIt(self):
        for codec, driver, names in FAMILIES:
            with self.subTest(codec=codec):
                table = self.python_dbf_table(codec + ".dbf", codec, names)
                with open(table, "rb") as f:
                    self.assertEqual(f.read()[29], driver)
                self.assertEqual(names_of(run("dump", table).stdout), dbfread_names(table))
                self.assertIn("Code page:   0x%02X: code page %d\n" % (driver, number_of(codec)),
                              run("info", table).stdout.decode())
                # --for: the literal is typed in UTF-8.
                found = run("dump", table, "--for", "'%s' $ NAME" % names[1][:2]).stdout
                self.assertEqual(names_of(found), [names[1]])
                # edit: UTF-8 in, the table's bytes stored.
                edited = names[2] + names[0]
                out = run("edit", table, stdin=('set 1 NAME "%s"\n' % edited).encode()).stdout.decode()
                self.assertTrue(out.startswith("ok"), out)
                self.assertEqual(dbfread_names(table)[0], edited)
                # import --codepage N marks the table with a byte dbfread reads in that page.
                imported = self.path(codec + "_in.dbf")
                csv_text = "NAME\r\n" + "".join(n + "\r\n" for n in names)
                run("import", imported, "--codepage", str(number_of(codec)), stdin=csv_text.encode())
                self.assertEqual(dbfread.DBF(imported).encoding, codec)
                self.assertEqual(dbfread_names(imported), names)
                self.assertEqual(names_of(run("dump", imported).stdout), names)

    def test_ACharacterThePageLacksIsAnErrorNamingFieldOrExpression(self):
        table = self.python_dbf_table("ru.dbf", "cp1251", ["Москва"])
        result = run("edit", table, stdin='set 1 NAME "Ωmega"\n'.encode(), status=1).stdout.decode()
        self.assertEqual(result.strip(), 'error: NAME: "Ω" has no place in code page 1251')
        result = run("dump", table, "--for", "'€Ω' $ NAME", status=1)
        self.assertEqual(result.stdout, b"")
        self.assertIn("'€Ω' $ NAME: \"Ω\" has no place in code page 1251", result.stderr.decode())
        result = run("index", table, "NAME + 'Ω'", self.path("ru.ntx"), status=1)
        self.assertIn("NAME + 'Ω': \"Ω\" has no place in code page 1251", result.stderr.decode())

    def test_IndexKeyTextsAreConvertedToTheTablePage(self):
        table = self.python_dbf_table("ru.dbf", "cp1251", ["Москва", "Київ", "Беларусь"])
        out = run("index", table, "IIF(NAME = 'Ки', 'А', 'Я') + NAME", self.path("ru.ntx")).stdout.decode()
        self.assertIn("on IIF(NAME = 'Ки', 'А', 'Я') + NAME", out)
        ordered = names_of(run("dump", table, "--index", self.path("ru.ntx")).stdout)
        self.assertEqual(ordered, ["Київ", "Беларусь", "Москва"])

    def test_SettingAndCodePageOptionTakeEveryPage(self):
        table = self.python_dbf_table("ru.dbf", "cp1251", ["Москва"])
        with open(table, "r+b") as f:
            f.seek(29)
            f.write(b"\x00")
        self.assertIn("Code page:   0x00: unmarked, read as 437\n", run("info", table).stdout.decode())
        env = dict(os.environ, QUORVEL_CODE_PAGE="1251")
        self.assertEqual(names_of(run("dump", table, env=env).stdout), ["Москва"])
        self.assertIn("0x00: unmarked, read as 1251, as QUORVEL_CODE_PAGE gives it",
                      run("info", table, env=env).stdout.decode())
        result = run("import", self.path("x.dbf"), "--codepage", "1257", stdin=b"NAME\r\nx\r\n", status=2)
        self.assertIn("1251", result.stderr.decode())

    def test_ACpgNamesTheEncodingOfAnUnmarkedTable(self):
        # GDAL writes an unmarked table and a .cpg for these encodings.
        places = ["Côte d'Ivoire", "Zürich"]
        with open(self.path("places.csv"), "w", encoding="utf-8") as f:
            f.write("NAME,WKT\n" + "".join('"%s","POINT (1 2)"\n' % p for p in places))
        for encoding, shown in (("ISO-8859-1", "ISO-8859-1"), ("CP1252", "1252"), ("UTF-8", "UTF-8")):
            with self.subTest(encoding=encoding):
                out = self.path("gis_" + encoding)
                subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", out, self.path("places.csv"),
                                "-lco", "ENCODING=" + encoding], check=True, capture_output=True)
                table = os.path.join(out, "places.dbf")
                with open(os.path.join(out, "places.cpg")) as f:
                    self.assertEqual(f.read().strip(), encoding)
                self.assertEqual(names_of(run("dump", table).stdout), places)
                self.assertEqual(names_of(run("dump", table).stdout),
                                 dbfread_names(table, encoding.lower()))
                self.assertIn("Code page:   0x00: unmarked, read as %s, as the .cpg says\n" % shown,
                              run("info", table).stdout.decode())
                out_text = run("edit", table, stdin='set 2 NAME "São Tomé"\n'.encode()).stdout.decode()
                self.assertTrue(out_text.startswith("ok"), out_text)
                self.assertEqual(names_of(run("dump", table).stdout), [places[0], "São Tomé"])
        # A .cpg in capitals beside a marked table: the driver byte wins, and info says so.
        table = self.python_dbf_table("RU.DBF", "cp1251", ["Москва"])
        with open(self.path("RU.CPG"), "w") as f:
            f.write("UTF-8")
        self.assertEqual(names_of(run("dump", table).stdout), ["Москва"])
        self.assertIn("0xC9: code page 1251; the .cpg says UTF-8, the driver byte wins",
                      run("info", table).stdout.decode())

    def test_ACharacterCutByTheFieldIsLeftOut(self):
        cases = [
            (0x13, "cp932", "東京都"),
            (0x4D, "cp936", "北京市"),
            (0x4E, "cp949", "서울시"),
            (0x4F, "cp950", "臺北市"),
            (0x00, "utf-8", "Ωμέγα"),
        ]
        for driver, codec, text in cases:
            with self.subTest(codec=codec):
                whole = text.encode(codec)
                width = len(whole) - 1  # the field ends inside the last character
                table = self.path(codec + ".dbf")
                table_by_bytes(table, driver, [whole[:width], b"AB" + whole[:width - 2]], width)
                if driver == 0:
                    with open(self.path(codec + ".cpg"), "w") as f:
                        f.write("UTF-8\n")
                expected = [text[:-1], "AB" + text[:-2]] if codec != "utf-8" else \
                    [text[:-1], "AB" + whole[:width - 2].decode(codec, "ignore")]
                self.assertEqual(names_of(run("dump", table).stdout), expected)
                self.assertEqual(names_of(run("dump", table, "--for", "'AB' $ NAME").stdout), [expected[1]])
                # The whole text no longer fits; one character less does.
                result = run("edit", table, stdin=('set 1 NAME "%s"\nset 2 NAME "%s"\n'
                                                   % (text, text[:-1])).encode(), status=1).stdout.decode()
                self.assertEqual(result.splitlines()[0][:6], "error:")
                self.assertTrue(result.splitlines()[1].startswith("ok"), result)
                self.assertEqual(names_of(run("dump", table).stdout)[1], text[:-1])


if __name__ == "__main__":
    args = sys.argv[1:]
    DB = args[args.index("--db") + 1]
    del args[args.index("--db"):args.index("--db") + 2]
    unittest.main(argv=[sys.argv[0]] + args)
