#!/usr/bin/env python3
"""Reads a file of trelvo's attitude records with numpy.

As a program it prints the records as CSV, the time mended:

    python3 read_records.py flight.bin > flight.csv

From your own code:

    from read_records import read_records
    records, time = read_records("flight.bin")
    records["slot1"]        # column 2 of the navigation text, one value per record
    time                    # seconds of the day, float64, the rounding steps mended
"""

import os
import sys

import numpy as np

# One record: 172 bytes, every field big-endian (">"), packed; the file is
# the records one after another, with no header.
RECORD = np.dtype([("day", ">i4"), ("seconds", ">i4"), ("microseconds", ">i4")]
                  + [(f"slot{n}", ">f8") for n in range(1, 21)])

# The slots that hold the navigation text's columns; the other fifteen hold
# zero.
CARRIED = {"slot1": 2, "slot2": 3, "slot5": 7, "slot9": 5, "slot10": 6}


def mended_microseconds(records):
    """The time of each record in microseconds of the day (int64, exact).

    The seconds and microseconds fields are each rounded from the time on
    their own, so a record whose time lies just below a whole second reads
    (k - 1 s, 0 us): almost a second early. Such a record (microseconds 0)
    is taken for one second later where one second more keeps it after the
    record before it and not after the next one, and brings its step closer
    to the recent interval (the middle one of the last three steps forward;
    before any, the step must not be forward), as trelvo-dump --summary does:
    these are its rounding steps.
    """
    seconds = records["seconds"].astype(np.int64)
    microseconds = records["microseconds"].astype(np.int64)
    t = seconds * 1_000_000 + microseconds
    second = 1_000_000
    for i in np.flatnonzero((microseconds == 0) & (seconds >= 0)):
        if i == 0 or t[i - 1] >= t[i] + second or (i + 1 < len(t) and t[i] + second > t[i + 1]):
            continue
        recent = []  # the last three steps forward, mended
        j = i - 1
        while j > 0 and len(recent) < 3:
            if t[j] > t[j - 1]:
                recent.append(t[j] - t[j - 1])
            j -= 1
        step = t[i] - t[i - 1]
        if step < sorted(recent)[(len(recent) - 1) // 2] - second // 2 if recent else step <= 0:
            t[i] += second
    return t


def read_records(path):
    """The file's records as a structured array, and their mended times in
    seconds of the day (float64 keeps the microseconds of any time of day)."""
    if os.path.getsize(path) % RECORD.itemsize != 0:
        print(f"{path}: ends in a partial record, left out", file=sys.stderr)
    records = np.fromfile(path, dtype=RECORD)
    return records, mended_microseconds(records) / 1e6


def main():
    records, time = read_records(sys.argv[1])
    print("record,day,seconds,microseconds,time," + ",".join(CARRIED))
    for i, record in enumerate(records):
        slots = ",".join(repr(float(record[name])) for name in CARRIED)
        print(f"{i},{record['day']},{record['seconds']},{record['microseconds']},{time[i]:.6f},{slots}")


if __name__ == "__main__":
    main()
