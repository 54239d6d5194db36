"""Reads back, with python3-dbf (another program's reader), what the blank out of
run_blank_out_test.sh left in the customer table, against a copy taken before it.
usage: check_blank_out.py BEFORE AFTER CITY
Every record whose CITY was CITY is marked deleted, its text fields blank, its numbers 0 and
its date empty, its logical and memo as they were; every other record is as it was. Prints
how many records were blanked out; exits 1 with a message on the first thing that is not so."""
import sys

import dbf

before_path, after_path, city = sys.argv[1:4]


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def records(path):
    """(deleted, {field: value}) of every record, in record order."""
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    names = table.field_names
    rows = [(dbf.is_deleted(r), {n: r[n] for n in names}) for r in table]
    table.close()
    return rows


before, after = records(before_path), records(after_path)
if len(before) != len(after):
    fail("%d records before, %d after" % (len(before), len(after)))
blanked = 0
for number, ((was_deleted, was), (deleted, now)) in enumerate(zip(before, after), 1):
    if was["city"].strip() != city:
        if (deleted, now) != (was_deleted, was):
            fail("record %d changed: %r -> %r" % (number, was, now))
        continue
    blanked += 1
    if not deleted:
        fail("record %d is not marked deleted" % number)
    if now["name"].strip() or now["city"].strip():
        fail("record %d keeps text: %r %r" % (number, now["name"], now["city"]))
    if now["custno"] != 0 or now["balance"] != 0:
        fail("record %d keeps numbers: %r %r" % (number, now["custno"], now["balance"]))
    if now["since"]:
        fail("record %d keeps its date %r" % (number, now["since"]))
    if now["active"] != was["active"] or now["notes"] != was["notes"]:
        fail("record %d lost its logical or memo" % number)
if blanked == 0:
    fail("no record of %s in the table" % city)
print(blanked)
