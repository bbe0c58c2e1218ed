#!/usr/bin/env bash
# A real output file beyond 4 GiB: 25 000 001 records, so that file offsets
# and counts pass 2^32. The file's length is checked, and its last record,
# which comes from a line of its own, is read back through trelvo-dump.
# Needs about 4.5 GB in the temporary folder; skipped (status 77) without.
#
#   scale_test.sh TRELVO TRELVO_DUMP
set -euo pipefail
trelvo=$1
dump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

samples=25000000
needed_kib=$((((samples + 1) * 172 / 1024) + 102400))
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$needed_kib" ]; then
  echo "scale: skipped, $free_kib KiB free in $work where $needed_kib are needed"
  exit 77
fi

line="13.5 52.123456789 13.987654321 1234.56 -0.1234 1.2345 271.234"
{ { yes "$line" || true; } | head -n "$samples"; echo "23.5 1 2 3 4 5 6"; } |
  "$trelvo" /dev/stdin "$work/out.bin" 1 > "$work/span"

status=0
size=$(stat -c %s "$work/out.bin")
if [ "$size" != $(((samples + 1) * 172)) ]; then
  echo "scale: the output has $size bytes, not $(((samples + 1) * 172))" >&2
  status=1
fi
if [ "$(cat "$work/span")" != "1330 0_2330 0" ]; then
  echo "scale: the span line is '$(cat "$work/span")'" >&2
  status=1
fi
last=$(tail -c 172 "$work/out.bin" | "$dump" --csv - | tail -n 1)
if [ "$last" != "0,1,84600,0,23:30:00.000000,1,2,6,4,5,171000.000000" ]; then
  echo "scale: the last record reads '$last'" >&2
  status=1
fi
echo "scale: $((samples + 1)) records, $size bytes in one file"
exit "$status"
