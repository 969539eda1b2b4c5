#!/usr/bin/env bash
# Fuzzes oddeven_split's reader against stream extraction for SECONDS seconds
# (default 60): builds the `fuzz` preset, runs the libFuzzer target on a
# scratch copy of the seed corpus (fuzz/corpus/ itself is never written) and
# prints the final statistics. When the fuzzer finds a failure, prints its log,
# keeps the failing input in a folder under /tmp and exits with status 1.
# Works from any directory; FUZZ_BUILD_DIR builds somewhere else than build/fuzz.
#
# usage: fuzz/run.sh [SECONDS]
set -euo pipefail

usage="usage: fuzz/run.sh [SECONDS], SECONDS a whole number above 0 (default 60)"
if [[ $# -eq 1 && $1 == --help ]]; then
  echo "$usage"
  echo "Fuzzes oddeven_split's reader against stream extraction for SECONDS seconds."
  exit 0
fi
seconds=${1:-60}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]] || [ $# -gt 1 ]; then
  echo "$usage" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}

(cd "$root" && cmake --preset fuzz -B "$build" > /dev/null)
cmake --build "$build" --target oddeven_reader_fuzz -j 2 > /dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$root/fuzz/corpus/oddeven_reader" "$scratch/corpus"
if ! (cd "$scratch" && "$build/fuzz/oddeven_reader_fuzz" -max_total_time="$seconds" \
        -print_final_stats=1 corpus > fuzz.log 2>&1); then
  cat "$scratch/fuzz.log" >&2
  kept=$(mktemp -d /tmp/oddeven_reader_fuzz.XXXXXX)
  find "$scratch" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
    -exec mv {} "$kept/" \;
  echo "fuzz/run.sh: the fuzzer found a failure; its log is above, the failing input is in $kept" >&2
  exit 1
fi
grep -E '^(Done |stat::|skipping kernel )' "$scratch/fuzz.log"
