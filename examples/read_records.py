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

import math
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


WINDOW = 16  # the records the mending weighs at once: the one it settles and those after it


def _seconds(hours):
    """A record's seconds: the exact product hours x 3600, truncated."""
    n, d = hours.as_integer_ratio()
    return (n * 3600) // d if n >= 0 else -((-n * 3600) // d)


def _rounded(n, d, bits):
    """n / d > 0 rounded to bits significant bits, ties to even, as (q, e): q x 2^e."""
    e = n.bit_length() - d.bit_length() - bits
    while True:
        num, den = (n, d << e) if e >= 0 else (n << -e, d)
        q, r = divmod(num, den)
        if q >> bits:
            e += 1
        elif not q >> (bits - 1):
            e -= 1
        else:
            break
    if 2 * r > den or (2 * r == den and q & 1):
        q += 1
    return q, e


def _microseconds(hours):
    """A record's microseconds: hours x 3 600 000 000 rounded to a 64-bit
    significand, then to a double, the whole part's remainder by 10^6."""
    n, d = hours.as_integer_ratio()
    if n <= 0:
        return 0
    q, e = _rounded(n * 3_600_000_000, d, 64)
    q, e = _rounded(q << max(e, 0), 1 << max(-e, 0), 53)
    return ((q << e) if e >= 0 else (q >> -e)) % SECOND


def _candidates(s):
    """For a record read (s, 0): whether it may be a second later, and
    whether a text of whole seconds would read so at s and at s + 1."""
    hours = (s + 1) / 3600
    if _seconds(hours) > s:
        hours = math.nextafter(hours, 0.0)
    if _seconds(hours) != s or _microseconds(hours) != 0:
        return False, True, False
    whole = lambda k: _seconds(k / 3600) * SECOND + _microseconds(k / 3600)
    return True, s > 0 and whole(s) == s * SECOND, whole(s + 1) == s * SECOND


def _line_step(a, b):
    step = b - a
    return step + DAY if -DAY <= step <= -23 * 3600 * SECOND else step


def line_microseconds(records):
    """Each record's time in microseconds from the start of the first
    record's day (int64, exact), and that day: trelvo-dump's time line.

    A record's time is day x 86 400 s + seconds + microseconds. The seconds
    are the exact product of the hours and 3600, truncated; the microseconds
    come from the product with 3 600 000 000 rounded twice. So a time just
    below a whole second may read (k - 1 s, 0 us): a second early. Only a
    record with microseconds 0 can, and only at the seconds where some time
    just below the next one gives its fields: it has two candidate times, as
    read and a second later. Of the candidates of the record and the 15
    after it, after the record settled before it, those are taken that make
    the steps most even: the least sum of each step's distance (at most a
    second) from the window's interval (the middle one of the last three
    steps settled and of the steps in the window, each over two, three and
    four steps and divided by them); then the fewer candidates that a text
    of whole seconds would
    not give; where even that ties, the record keeps its fields' time. These
    are trelvo-dump --summary's rounding steps. Then a step back of 23 to 24
    hours is a midnight crossing: every later time is continued past 24:00.
    """
    n = len(records)
    if n == 0:
        return np.zeros(0, dtype=np.int64), 0
    first_day = int(records["day"][0])
    days = np.clip(records["day"].astype(np.int64) - first_day, -FARTHEST_DAY, FARTHEST_DAY)
    seconds = records["seconds"].astype(np.int64)
    microseconds = records["microseconds"].astype(np.int64)
    read = days * DAY + seconds * SECOND + microseconds
    maybe = np.flatnonzero((microseconds == 0) & (seconds >= 0) & (seconds < 2**31 - 1))
    known = {int(s): _candidates(int(s)) for s in np.unique(seconds[maybe])}
    ambiguous = [int(i) for i in maybe if known[int(seconds[i])][0]]
    if not ambiguous:
        t = read
    else:
        t = read.tolist()
        rd = t[:]
        for i in ambiguous:
            end = min(i + WINDOW, n)
            win = rd[i:end]
            like = [known[int(seconds[j])] if microseconds[j] == 0 and int(seconds[j]) in known
                    else (False, True, False) for j in range(i, end)]
            steps = [_line_step(t[j - 1], t[j]) for j in range(max(1, i - 3), i)]
            ws = [_line_step(win[j - 1], win[j]) for j in range(1, len(win))]
            # Over two, three and four steps (only those forward count).
            steps += [sum(ws[j - span:j]) // span for span in (2, 3, 4) for j in range(span, len(win))]
            if len(win) == 2 and not [x for x in steps if x > 0]:
                steps.append(ws[0])
            steps = sorted(x for x in steps if x > 0)
            interval = (steps[(len(steps) - 1) // 2] + steps[len(steps) // 2]) // 2 if steps else 0

            def cost(a, b):
                step = _line_step(a, b)
                return min(abs(step - interval), SECOND) * 2 * WINDOW

            def unlikely(j, k):
                return 0 if like[j][1 + k] else 1

            after = [0, 0]
            for j in range(len(win) - 1, 0, -1):
                kinds = 2 if like[j - 1][0] else 1
                nexts = 2 if like[j][0] else 1
                after = [min(cost(win[j - 1] + k * SECOND, win[j] + m * SECOND) + unlikely(j, m) + after[m]
                             for m in range(nexts)) if k < kinds else 0 for k in range(2)]
            costs = [(cost(t[i - 1], win[0] + k * SECOND) if i > 0 else 0) + unlikely(0, k) + after[k]
                     for k in range(2)]
            if costs[1] < costs[0]:
                t[i] = rd[i] + SECOND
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


def seconds_texts(first_day, t):
    """The times of the line as trelvo-dump writes them: seconds, six decimals."""
    total = first_day * 86_400 * SECOND + t
    magnitude = np.abs(total)
    return [f"{'-' if negative else ''}{whole}.{fraction:06d}" for negative, whole, fraction in
            zip((total < 0).tolist(), (magnitude // SECOND).tolist(), (magnitude % SECOND).tolist())]


def main():
    path = sys.argv[1]
    if os.path.getsize(path) % RECORD.itemsize != 0:
        print(f"{path}: ends in a partial record, left out", file=sys.stderr)
    records = np.fromfile(path, dtype=RECORD).astype(RECORD.newbyteorder("="))
    t, first_day = line_microseconds(records)
    columns = [map(str, range(len(records))), map(str, records["day"].tolist()),
               map(str, records["seconds"].tolist()), map(str, records["microseconds"].tolist()),
               seconds_texts(first_day, t)] + [map(repr, records[name].tolist()) for name in CARRIED]
    sys.stdout.write("record,day,seconds,microseconds,time," + ",".join(CARRIED) + "\n")
    sys.stdout.writelines(",".join(fields) + "\n" for fields in zip(*columns))


if __name__ == "__main__":
    main()
