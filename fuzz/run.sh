#!/bin/sh
# Runs each fuzzer for a bounded time on its corpus in fuzz/corpus/<fuzzer>/,
# which the run grows, with its options file and dictionary. Usage: fuzz/run.sh BUILD_DIR SECONDS FUZZER...
# Fails when any fuzzer finds a crash, an invariant violation, undefined
# behaviour, a leak or a hang; the input it found is kept in
# BUILD_DIR/findings/. Every finding becomes a case in
# tests/fixtures/fuzz/<fuzzer>/ once fixed.
set -u
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/findings"
# Undefined behaviour is a finding, not a warning to read past.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export UBSAN_OPTIONS
found=""
for fuzzer in "$@"; do
  corpus="$root/fuzz/corpus/$fuzzer"
  mkdir -p "$corpus"
  log="$build/findings/$fuzzer.log"
  echo "== $fuzzer: $seconds s on fuzz/corpus/$fuzzer ($(ls "$corpus" | wc -l) inputs)"
  # fuzz/<fuzzer>.options holds its libFuzzer flags ("name = value" lines)
  # and fuzz/<fuzzer>.dict the byte sequences its input is made of.
  flags=$(sed -n 's/^[[:space:]]*\([a-z_]*\)[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*/-\1=\2/p' \
    "$root/fuzz/$fuzzer.options" 2>/dev/null)
  dict=""
  [ -f "$root/fuzz/$fuzzer.dict" ] && dict="-dict=$root/fuzz/$fuzzer.dict"
  # shellcheck disable=SC2086
  if "$build/fuzz/${fuzzer}_fuzz" $flags $dict -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$fuzzer-" "$corpus" >"$log" 2>&1; then
    grep -aE '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed 's/^/   /'
  else
    tail -n 40 "$log"
    found="$found $fuzzer"
  fi
done
if [ -n "$found" ]; then
  echo "Findings by:$found (inputs and logs in $build/findings/)" >&2
  exit 1
fi
echo "No findings."
