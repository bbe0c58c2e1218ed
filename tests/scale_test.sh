#!/usr/bin/env bash
# More than 4 GiB of records, streamed from a pipe to a pipe that counts
# them: every record arrives, and the tool's peak memory is what it is for a
# small input.
#
#   scale_test.sh TRELVO [EMULATOR...]
set -euo pipefail
trelvo=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
line="13.5 52.123456789 13.987654321 1234.56 -0.1234 1.2345 271.234"

# convert SAMPLES: counts the output bytes and keeps the span line and the
# peak resident set size in KiB.
convert() {
  local samples=$1
  shift
  mkfifo "$work/out.$samples"
  wc -c < "$work/out.$samples" > "$work/count.$samples" &
  local counter=$!
  { yes "$line" || true; } | head -n "$samples" |
    /usr/bin/time -f %M -o "$work/memory.$samples" "$@" "$trelvo" /dev/stdin "$work/out.$samples" 1 \
      > "$work/span.$samples"
  wait "$counter"
}

small=1000
large=25000000 # 4 300 000 000 bytes of records, beyond 2^32
convert "$small" "$@"
convert "$large" "$@"

status=0
for samples in "$small" "$large"; do
  count=$(tr -d ' ' < "$work/count.$samples")
  expected=$((samples * 172))
  if [ "$count" != "$expected" ]; then
    echo "scale: $samples samples gave $count bytes, not $expected" >&2
    status=1
  fi
  if [ "$(cat "$work/span.$samples")" != "1330 0_1330 0" ]; then
    echo "scale: $samples samples gave the span line '$(cat "$work/span.$samples")'" >&2
    status=1
  fi
done
small_kib=$(tail -n 1 "$work/memory.$small")
large_kib=$(tail -n 1 "$work/memory.$large")
echo "scale: $large samples, $((large * 172)) bytes out; peak memory $small_kib KiB for $small samples, $large_kib KiB for $large"
if [ $((large_kib - small_kib)) -gt 512 ]; then
  echo "scale: peak memory grew with the input" >&2
  status=1
fi
exit "$status"
