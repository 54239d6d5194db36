"""Reads back, with python3-dbf and dbfread (other programs' readers), what the maintenance
session of run_maintenance_test.sh wrote: the packed table and the backup file.
usage: check_maintenance.py TABLE_DIR LIVE_BEFORE
Exits 1 with a message on the first thing that is not as it should be."""
import os
import sys

import dbf
import dbfread

folder, live_before = sys.argv[1], int(sys.argv[2])


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


table = dbf.Table(os.path.join(folder, "CUSTOMER.DBF"))
table.open(dbf.READ_ONLY)
records = list(table)
if any(dbf.is_deleted(r) for r in records):
    fail("a deleted record survived the pack")
names = [r.name.strip() for r in records]
if "TMUX ONE" in names:
    fail("the deleted record is still in the table")
if names.count("TMUX TWO") != 1:
    fail("the second added record is not in the table once: %r" % names.count("TMUX TWO"))
if len(records) != live_before + 1:
    fail("%d records after the pack, expected %d" % (len(records), live_before + 1))
kept = records[names.index("TMUX TWO")]
if kept.custno != 902 or kept.notes.strip() != "second note" or kept.active is not True:
    fail("the kept record reads %r %r %r" % (kept.custno, kept.notes, kept.active))
table.close()

rows = list(dbfread.DBF(os.path.join(folder, "CUSTOMER.DBF")))
if [r["NOTES"] for r in rows if r["NAME"].strip() == "TMUX TWO"] != ["second note"]:
    fail("dbfread does not read the kept record's memo")

backup = list(dbfread.DBF(os.path.join(folder, "BAK.DBF"), load=True).records)
if len(backup) != 1:
    fail("the backup holds %d records, expected 1" % len(backup))
saved = backup[0]
if saved["NAME"].strip() != "TMUX ONE" or saved["CUSTNO"] != 901 or saved["NOTES"] != "first note":
    fail("the backup record reads %r" % dict(saved))
deleted = list(dbfread.DBF(os.path.join(folder, "BAK.DBF"), load=True).deleted)
if deleted:
    fail("the backup record arrived marked deleted")
print("OK")
