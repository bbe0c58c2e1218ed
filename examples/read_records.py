#!/usr/bin/env python3
"""Reads a file of trelvo's attitude records with numpy.

As a program it prints the records as CSV, with the mended time in seconds
as trelvo-dump --csv shows it (its mended_time column):

    python3 read_records.py flight.bin > flight.csv

From your own code (the array is in the machine's byte order, so pandas
takes it as it is):

    import pandas as pd
    from read_records import read_records
    records, time = read_records("flight.bin")
    frame = pd.DataFrame(records)
    frame["time"] = time    # seconds: day x 86 400 + seconds + microseconds / 10^6, mended
    frame["slot1"]          # column 2 of the navigation text, one value per record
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

SECOND = 1_000_000
DAY = 86_400 * SECOND
FARTHEST_DAY = 100_000  # days further from the first record's are taken as this far


def line_microseconds(records):
    """Each record's time in microseconds from the start of the first
    record's day (int64, exact), and that day: trelvo-dump's time line.

    A record's time is day x 86 400 s + seconds + microseconds. The seconds
    and microseconds fields are each rounded from the time on their own, so
    a record whose time lies just below a whole second reads (k - 1 s, 0 us):
    almost a second early. Such a record (microseconds 0) is taken for one
    second later:
    - after a record, where one second more keeps it after the record before
      it and not after the next one (if any), and its step is more than half
      a second shorter than the recent interval (the middle one of the last
      three steps forward, of two the shorter); before any step forward, the
      step must be backwards, or none with a record after it;
    - the first record, where one second more keeps it not after the second,
      the step from the second to the third is shorter than half a second,
      and the step to the second is more than half a second longer than it.
    These are trelvo-dump --summary's rounding steps. Then a step back of 23
    to 24 hours is a midnight crossing: every later time is continued past
    24:00 (86 400 s more for each crossing before it).
    """
    n = len(records)
    if n == 0:
        return np.zeros(0, dtype=np.int64), 0
    first_day = int(records["day"][0])
    days = np.clip(records["day"].astype(np.int64) - first_day, -FARTHEST_DAY, FARTHEST_DAY)
    seconds = records["seconds"].astype(np.int64)
    microseconds = records["microseconds"].astype(np.int64)
    read = (days * DAY + seconds * SECOND + microseconds).tolist()
    early = ((microseconds == 0) & (seconds >= 0)).tolist()
    t = list(read)
    if n >= 3 and early[0]:
        second, third = read[1], read[2]
        if (read[0] + SECOND <= second and 0 < third - second < SECOND // 2
                and second - read[0] > third - second + SECOND // 2):
            t[0] = read[0] + SECOND
    recent = []  # the last three steps forward, mended
    for i in range(1, n):
        before = t[i - 1]
        if early[i]:
            mended = read[i] + SECOND
            has_next = i + 1 < n
            if mended > before and (not has_next or mended <= read[i + 1]):
                step = read[i] - before
                if recent:
                    mend = step < sorted(recent)[(len(recent) - 1) // 2] - SECOND // 2
                else:
                    mend = step < 0 or (step == 0 and has_next)
                if mend:
                    t[i] = mended
        if t[i] > before:
            recent = (recent + [t[i] - before])[-3:]
    t = np.array(t, dtype=np.int64)
    steps = np.diff(t)
    crossed = np.concatenate(([0], (steps >= -DAY) & (steps <= -23 * 3600 * SECOND))).astype(np.int64)
    return t + DAY * np.cumsum(crossed), first_day


def read_records(path):
    """The file's records as a structured array in the machine's byte order,
    and their mended times in seconds (float64): day x 86 400 + seconds +
    microseconds / 10^6, as trelvo-dump's mended_time."""
    if os.path.getsize(path) % RECORD.itemsize != 0:
        print(f"{path}: ends in a partial record, left out", file=sys.stderr)
    records = np.fromfile(path, dtype=RECORD).astype(RECORD.newbyteorder("="))
    t, first_day = line_microseconds(records)
    return records, first_day * 86_400 + t / 1e6


def seconds_text(first_day, t):
    """A time of the line as trelvo-dump writes it: seconds, six decimals."""
    whole, fraction = divmod(first_day * 86_400 * SECOND + int(t), SECOND)
    if whole < 0 and fraction != 0:
        return f"-{-(whole + 1)}.{SECOND - fraction:06d}"
    return f"{whole}.{fraction:06d}"


def main():
    path = sys.argv[1]
    if os.path.getsize(path) % RECORD.itemsize != 0:
        print(f"{path}: ends in a partial record, left out", file=sys.stderr)
    records = np.fromfile(path, dtype=RECORD).astype(RECORD.newbyteorder("="))
    t, first_day = line_microseconds(records)
    print("record,day,seconds,microseconds,time," + ",".join(CARRIED))
    for i, record in enumerate(records):
        slots = ",".join(repr(float(record[name])) for name in CARRIED)
        print(f"{i},{record['day']},{record['seconds']},{record['microseconds']},"
              f"{seconds_text(first_day, t[i])},{slots}")


if __name__ == "__main__":
    main()
