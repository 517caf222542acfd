#!/bin/sh
# Times the save's tagline counting beside wc -l, cat and a bare read() loop
# on the same generated files, in the same run, from the page cache:
#   - 20-byte CRLF lines, every eighth a comment;
#   - 80-byte CRLF lines, every eighth a comment;
#   - one line;
#   - random bytes without Ctrl-Z.
# Each file is written, flushed, evicted from the page cache and read back
# (tav_bench_file), so that it sits in the cache as a user's file would;
# the tools then run in interleaved rounds (tav_rounds), each a whole
# process, and the table gives medians with the fastest and slowest round.
# One file at a time is on disk; a file is skipped with a message where the
# disk or the memory has no room for it.
# Usage: count_vs_wc.sh BENCH_BIN_DIR [MEGABYTES [ROUNDS]]   (2000 MB, 7 rounds)
set -eu
bin=${1:?usage: count_vs_wc.sh BENCH_BIN_DIR [MEGABYTES [ROUNDS]]}
mb=${2:-2000}
rounds=${3:-7}
for f in tav_count_file tav_bench_file tav_rounds tav_read_loop; do
  [ -x "$bin/$f" ] || { echo "no $bin/$f: build with -DTAV_BENCH=ON" >&2; exit 1; }
done
count="$bin/tav_count_file"

work=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP
bytes=$((mb * 1000 * 1000))
need_kb=$((bytes / 1024 + 512 * 1024))  # the file and half a GiB to spare

echo "Tagline counting beside wc -l ($rounds interleaved rounds per file, whole processes, files in the page cache)"
echo "  kernel: $("$count" --runs 1 /dev/null | sed -n 's/^# kernel \([^,]*\),.*/\1/p'), $(nproc) cores online"
echo "  goals: one core (mapped) >= 1.8x wc -l under 16 MiB; as the save counts (threads) >= 5x under 32 MiB"
status=0
for kind in short lines80 oneline random; do
  case $kind in
    short) what="20-byte CRLF lines, every 8th a comment" ;;
    lines80) what="80-byte CRLF lines, every 8th a comment" ;;
    oneline) what="one line" ;;
    random) what="random bytes without Ctrl-Z" ;;
  esac
  echo
  disk_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
  mem_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  if [ "$disk_kb" -lt "$need_kb" ] || [ "$mem_kb" -lt "$need_kb" ]; then
    echo "$what, $mb MB: skipped ($((disk_kb / 1024)) MiB free on disk, $((mem_kb / 1024)) MiB of memory" \
      "available; $((need_kb / 1024)) MiB needed)"
    continue
  fi
  file="$work/$kind.tav"
  t0=$(date +%s%N)
  "$bin/tav_bench_file" "$kind" "$bytes" "$file"
  t1=$(date +%s%N)
  lines=$(wc -l <"$file")
  taglines=""
  # Every path must give the same count.
  for path in choose mapped read; do
    n=$("$count" --path $path "$file" | tail -n 1 | cut -f 2)
    if [ -z "$taglines" ]; then taglines=$n; elif [ "$n" != "$taglines" ]; then
      echo "  the $path path counts $n taglines, the others $taglines" >&2
      status=1
    fi
  done
  echo "$what, $mb MB: $lines LF (wc -l), $taglines taglines;" \
    "written, evicted and read back in $(((t1 - t0) / 1000000)) ms"
  "$bin/tav_rounds" "$rounds" "$bytes" \
    -- "wc -l" wc -l "$file" \
    -- "cat > /dev/null" cat "$file" \
    -- "read() loop, 128 KiB" "$bin/tav_read_loop" "$file" \
    -- "memory scan, one core (mapped)" "$bin/tav_read_loop" --scan "$file" \
    -- "count, read() 1 MiB (the old way)" "$count" --path read "$file" \
    -- "count, one core (mapped)|x>=1.8,kb<16384" "$count" --path mapped "$file" \
    -- "count as the save does (threads)|x>=5,kb<32768" "$count" "$file" || status=1
  rm -f "$file"
done

# The kernels alone, on one block in memory, when Google Benchmark is there.
if [ -x "$bin/tav_count_kernels" ]; then
  echo
  echo "Kernels on 1 MiB in memory:"
  "$bin/tav_count_kernels" --benchmark_min_time=0.1 2>/dev/null |
    awk '/bytes_per_second/ { for (i = 1; i <= NF; i++) if ($i ~ /^bytes_per_second=/) { sub(/bytes_per_second=/, "", $i); printf "  %-28s %s\n", $1, $i } }'
fi
exit $status
