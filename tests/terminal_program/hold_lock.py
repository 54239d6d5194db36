"""Holds the record lock of one record of a table the way another program on the network
would: one byte at 1,000,000,000 + record number, taken with a single try, until killed.
usage: hold_lock.py TABLE RECNO READY_FILE"""
import fcntl
import os
import sys
import time

path, recno, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
fd = os.open(path, os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1000000000 + recno, os.SEEK_SET)
with open(ready, "w") as f:
    f.write("locked\n")
deadline = time.time() + 120
while time.time() < deadline:
    time.sleep(0.2)
