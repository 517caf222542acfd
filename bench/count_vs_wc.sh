#!/bin/sh
# Times the save's tagline counting beside wc -l, cat, a bare read() loop
# and a bare threaded pread() copy on the same generated files, in the same
# run, from the page cache, in the states a user's file is found in:
#   - large:  written in 8 MiB writes, so that the cache holds it in 2 MiB pages;
#   - small:  written in 4 KiB writes (as cat or an editor writes): 4 KiB pages;
#   - reread: written, evicted from the cache and read back in 1 MiB reads:
#             pages of the sizes the kernel's read-ahead chose.
# tav_bench_file says which state each file is in (FileHugePages in
# /proc/meminfo; FilePmdMapped of a mapping of it in /proc/self/smaps).
# The files: 20-byte CRLF lines (every eighth a comment) in each state, and
# 80-byte lines, one line and random bytes in 4 KiB pages. The tools run in
# interleaved rounds (tav_rounds), each a whole process; the one-core tools
# are pinned to one processor (taskset), the others may use them all. The
# table gives medians with the fastest and slowest round; a ratio is the
# median of the rounds' ratios. One file at a time is on disk; a file is
# skipped with a message where the disk or the memory has no room for it.
# Usage: count_vs_wc.sh BENCH_BIN_DIR [MEGABYTES [ROUNDS]]   (2048 MiB, 7 rounds)
set -eu
bin=${1:?usage: count_vs_wc.sh BENCH_BIN_DIR [MEGABYTES [ROUNDS]]}
mb=${2:-2048}
rounds=${3:-7}
for f in tav_count_file tav_bench_file tav_rounds tav_read_loop; do
  [ -x "$bin/$f" ] || { echo "no $bin/$f: build with -DTAV_BENCH=ON" >&2; exit 1; }
done
count="$bin/tav_count_file"
# One processor for the one-core tools: the last this shell may use.
cpu=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //; s/.*[,-]//')
one="taskset -c ${cpu:-0}"
$one true 2>/dev/null || one=""

work=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP
bytes=$((mb * 1024 * 1024))
need_kb=$((bytes / 1024 + 512 * 1024))  # the file and half a GiB to spare

echo "Tagline counting beside wc -l ($rounds interleaved rounds per file, whole processes, files in the page cache)"
echo "  kernel: $("$count" --runs 1 /dev/null | sed -n 's/^# kernel \([^,]*\),.*/\1/p'), $(nproc) cores online;" \
  "one core: ${one:-not pinned (no taskset)}"
echo "  goals: one core in 2 MiB pages >= 1.5x wc -l; one core in 4 KiB pages >= 0.9x the read() loop and >= 1x"
echo "         the read() path; all cores >= 0.85x the threaded pread() copy"
status=0
for file in short:large short:small short:reread lines80:small oneline:small random:small; do
  kind=${file%:*}
  state=${file#*:}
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
    echo "$what, $mb MiB, $state: skipped ($((disk_kb / 1024)) MiB free on disk, $((mem_kb / 1024)) MiB of memory" \
      "available; $((need_kb / 1024)) MiB needed)"
    continue
  fi
  f="$work/$kind.tav"
  made=$("$bin/tav_bench_file" "$kind" "$bytes" "$f" "$state")
  lines=$(wc -l <"$f")
  taglines=""
  # Every path must give the same count.
  for path in choose mapped read workers ranges; do
    n=$("$count" --path $path "$f" | tail -n 1 | cut -f 2)
    if [ -z "$taglines" ]; then taglines=$n; elif [ "$n" != "$taglines" ]; then
      echo "  the $path path counts $n taglines, the others $taglines" >&2
      status=1
    fi
  done
  echo "$what, $mb MiB, $state: $lines LF (wc -l), $taglines taglines"
  echo "  $made"
  case $state in
    large) goal="x>=1.5" ;;
    small) goal="x>=0.9@3,x>=1@5" ;;
    *) goal="" ;;
  esac
  # shellcheck disable=SC2086  # $one is a command and its arguments
  "$bin/tav_rounds" "$rounds" "$bytes" \
    -- "wc -l, one core" $one wc -l "$f" \
    -- "cat > /dev/null, one core" $one cat "$f" \
    -- "read() loop, 128 KiB, one core" $one "$bin/tav_read_loop" "$f" \
    -- "pread() copy, all cores" "$bin/tav_read_loop" --threads 0 "$f" \
    -- "count, read() only, one core" $one "$count" --path read "$f" \
    -- "count, mapped only, one core" $one "$count" --path mapped "$f" \
    -- "count, one core (as chosen)|$goal" $one "$count" "$f" \
    -- "count as the save does (all cores)|x>=0.85@4,kb<32768" "$count" "$f" || status=1
  rm -f "$f"
done

# The kernels alone, on one block in memory, when Google Benchmark is there.
if [ -x "$bin/tav_count_kernels" ]; then
  echo
  echo "Kernels on 1 MiB in memory:"
  "$bin/tav_count_kernels" --benchmark_min_time=0.1 2>/dev/null |
    awk '/bytes_per_second/ { for (i = 1; i <= NF; i++) if ($i ~ /^bytes_per_second=/) { sub(/bytes_per_second=/, "", $i); printf "  %-28s %s\n", $1, $i } }'
fi
exit $status
