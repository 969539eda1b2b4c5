#!/usr/bin/env bash
# Times oddeven_split against the textbook loop (`while (infile >> n)` with
# `<<`), beside the I/O floor (the same bytes read and written, nothing else),
# awk and `wc -w` for scale, on generated inputs of every shape: mixed, small
# numbers, leading zeros, wide runs of blanks, one number per line. Builds the
# programs in an optimised build; for each shape, checks that oddeven_split
# and the textbook loop write byte-identical files, then runs the commands in
# alternation, round after round, and prints each one's median, minimum and
# maximum wall time, its peak memory and its speed relative to the textbook
# loop; at the end, the ratios of every shape side by side.
#
# usage: bench/run.sh [SIZE_MIB [ROUNDS]]      (default: 64 MiB, 5 rounds)
set -euo pipefail

usage="usage: bench/run.sh [SIZE_MIB [ROUNDS]]   (both positive integers)"
if [[ $# -eq 1 && $1 == --help ]]; then
  echo "$usage"
  echo "Times oddeven_split against the textbook loop on generated inputs of every"
  echo "shape, SIZE_MIB MiB each (default 64), over ROUNDS rounds (default 5)."
  exit 0
fi
if (($# > 2)); then
  echo "$usage" >&2
  exit 2
fi
size_mib=${1:-64}
rounds=${2:-5}
for value in "$size_mib" "$rounds"; do
  if ! [[ $value =~ ^[1-9][0-9]{0,3}$ ]]; then
    echo "bench: not a positive integer (at most 9999): '$value'" >&2
    echo "$usage" >&2
    exit 2
  fi
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench

# Presets are read from the current directory: build from the checkout's root.
(cd "$root" && cmake --preset bench > /dev/null && cmake --build --preset bench > /dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shapes=(mixed small zeros blanks lines)
names=(oddeven_split textbook io-floor awk wc-w)
commands=(
  "$build/oddeven_split"
  "$build/bench/textbook_split"
  "$build/bench/copy_floor"
  "awk '{ for (i = 1; i <= NF; i++) if (\$i % 2) printf \"%s \", \$i > \"odd.dat\"; else printf \"%s \", \$i > \"even.dat\" }' input.txt"
  "wc -w input.txt > /dev/null"
)

# One run: "seconds peak-KiB", measured by /usr/bin/time.
measure() {
  (cd "$work/$1" && /usr/bin/time -f '%e %M' -o "$work/$1.time" sh -c "$2")
  cat "$work/$1.time"
}

median_of() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "input: ${size_mib} MiB per shape, ${rounds} alternating rounds, $(nproc) cores"
printf '%-7s %-14s %9s %9s %9s %9s %12s\n' shape command median_s min_s max_s peak_KiB vs_textbook
summary=""
for shape in "${shapes[@]}"; do
  rm -rf "${work:?}"/*
  "$build/bench/generate_input" "$size_mib" "$work/input.txt" "$shape"
  for name in "${names[@]}"; do
    mkdir "$work/$name"
    ln "$work/input.txt" "$work/$name/input.txt"
  done

  # The same files from the program and from the baseline, or no timing at all.
  (cd "$work/oddeven_split" && "$build/oddeven_split")
  (cd "$work/textbook" && "$build/bench/textbook_split")
  for file in odd.dat even.dat; do
    if ! cmp "$work/oddeven_split/$file" "$work/textbook/$file"; then
      echo "bench: $shape: $file differs between oddeven_split and the textbook loop" >&2
      exit 1
    fi
  done

  for ((round = 0; round < rounds; ++round)); do
    for i in "${!names[@]}"; do
      measure "${names[$i]}" "${commands[$i]}" >> "$work/${names[$i]}.runs"
    done
  done

  baseline=$(cut -d' ' -f1 "$work/textbook.runs" | median_of)
  for name in "${names[@]}"; do
    times=$(cut -d' ' -f1 "$work/$name.runs")
    median=$(echo "$times" | median_of)
    min=$(echo "$times" | sort -n | head -1)
    max=$(echo "$times" | sort -n | tail -1)
    peak=$(cut -d' ' -f2 "$work/$name.runs" | sort -n | tail -1)
    ratio=$(awk -v b="$baseline" -v m="$median" 'BEGIN { if (m > 0 && b > 0) printf "%.2fx", b / m; else printf "n/a" }')
    printf '%-7s %-14s %9s %9s %9s %9s %12s\n' "$shape" "$name" "$median" "$min" "$max" "$peak" "$ratio"
    if [[ $name == oddeven_split ]]; then
      summary+=$(printf '  %s %s' "$shape" "$ratio")
    fi
  done
done
echo
echo "files byte-identical to the textbook loop's for every shape"
echo "oddeven_split vs textbook:$summary"
