#!/bin/sh
# Everything make bench prints, in one run: the machine, tagline counting
# beside wc -l, the peak memory of counting a 1 GiB one-line file, and the
# program in a terminal (bytes sent, start-up time, idle processor time) and
# the cost of a large paste.
# Usage: run.sh BENCH_BUILD_DIR   (the build made with -DTAV_BENCH=ON)
set -eu
build=${1:?usage: run.sh BENCH_BUILD_DIR}
here=$(dirname "$0")
bin="$build/bench"
for f in "$build/tavcfg" "$bin/tav_count_file" "$bin/tav_memory_bench" "$bin/tav_term_bench" \
  "$bin/tav_tavcfg_unpaced" "$bin/tav_paste_bench"; do
  [ -x "$f" ] || { echo "no $f: build with -DTAV_BENCH=ON" >&2; exit 1; }
done

cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt")
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
echo "Machine"
echo "  CPU:      $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
  "$(nproc) cores online"
echo "  memory:   $(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "  kernel:   $(uname -sr)"
echo "  system:   $(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")"
echo "  compiler: $("$cxx" --version | head -n 1), $type"
# Other work on the machine slows every tool: the load says how much there was.
echo "  load:     $(cut -d ' ' -f 1-3 /proc/loadavg) (1, 5 and 15 minute averages, at the start)"
echo

# A part that fails does not keep the others from running; make bench fails.
status=0
sh "$here/count_vs_wc.sh" "$bin" || status=1
echo

work=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP
"$bin/tav_memory_bench" "$build/tavcfg" "$bin/tav_count_file" "$work" || status=1
echo

"$bin/tav_term_bench" "$build/tavcfg" "$bin/tav_tavcfg_unpaced" || status=1
echo

"$bin/tav_paste_bench" "$build/tavcfg" || status=1
echo
echo "  load:     $(cut -d ' ' -f 1-3 /proc/loadavg) (1, 5 and 15 minute averages, at the end)"
exit $status
