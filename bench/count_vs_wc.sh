#!/bin/sh
# Times the save's tagline counting beside `wc -l` on the same generated
# files, in the same run, from the page cache:
#   - 20-byte CRLF lines, every eighth a comment (about 400 MB);
#   - one line of 400 MB.
# Usage: count_vs_wc.sh BENCH_BUILD_DIR [MEGABYTES]
set -eu
bin=${1:?usage: count_vs_wc.sh BENCH_BUILD_DIR [MEGABYTES]}
mb=${2:-400}
runs=5
count="$bin/tav_count_file"
[ -x "$count" ] || { echo "no $count: build with -DTAV_BENCH=ON" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP

bytes=$((mb * 1000 * 1000))
# 20-byte lines: a unit of 8 lines (160 bytes) doubled until it is big enough.
unit="$work/unit"
printf ';comment 345678901\r\n' >"$unit"
i=0
while [ $i -lt 7 ]; do printf 'tagline 2345678901\r\n' >>"$unit"; i=$((i + 1)); done
short="$work/short-lines.tav"
cp "$unit" "$short"
while [ "$(wc -c <"$short")" -lt "$bytes" ]; do
  cat "$short" "$short" >"$work/next" && mv "$work/next" "$short"
done
head -c "$bytes" "$short" >"$work/next" && mv "$work/next" "$short"
# One line: the bytes, then CR LF.
long="$work/one-line.tav"
{ head -c "$bytes" /dev/zero | tr '\0' 'a'; printf '\r\n'; } >"$long"

# Best of $runs wall-clock runs of a command, in seconds.
best_of() {
  best=""
  r=0
  while [ $r -lt $runs ]; do
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    t=$((t1 - t0))
    if [ -z "$best" ] || [ $t -lt "$best" ]; then best=$t; fi
    r=$((r + 1))
  done
  echo "$best"
}

gbps() { awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.2f", b / ns }'; }

echo "Tagline counting beside wc -l (best of $runs runs, files in the page cache)"
"$count" --runs 1 "$short" | head -n 1
printf '%-28s %10s %12s %10s %12s %10s %7s  %s\n' file MB "wc -l" "GB/s" "taglines" "GB/s" ratio \
  "target: ratio >= 1"
for f in "$short" "$long"; do
  size=$(wc -c <"$f")
  cat "$f" >/dev/null  # into the page cache
  lf=$(wc -l <"$f")
  taglines=$("$count" --runs 1 "$f" | tail -n 1 | cut -f 2)
  # Both timed the same way: a whole process, start to end.
  wc_ns=$(best_of wc -l "$f")
  tav_ns=$(best_of "$count" --runs 1 "$f")
  # The ratio is wc's time over the count's: above 1 the count is faster.
  printf '%-28s %10s %12s %10s %12s %10s %7s  %s\n' "$(basename "$f")" $((size / 1000000)) "$lf" \
    "$(gbps "$size" "$wc_ns")" "$taglines" "$(gbps "$size" "$tav_ns")" \
    "$(awk -v a="$wc_ns" -v b="$tav_ns" 'BEGIN { printf "%.2fx", a / b }')" \
    "$(awk -v a="$wc_ns" -v b="$tav_ns" 'BEGIN { print (b <= a ? "met" : "MISSED") }')"
done

# The kernels alone, on one block in memory, when Google Benchmark is there.
if [ -x "$bin/tav_count_kernels" ]; then
  echo
  echo "Kernels on 1 MiB in memory:"
  "$bin/tav_count_kernels" --benchmark_min_time=0.1 2>/dev/null |
    awk '/bytes_per_second/ { for (i = 1; i <= NF; i++) if ($i ~ /^bytes_per_second=/) { sub(/bytes_per_second=/, "", $i); printf "  %-28s %s\n", $1, $i } }'
fi
