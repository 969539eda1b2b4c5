#!/usr/bin/env bash
# Times oddeven_split against the textbook loop (`while (infile >> n)` with
# `<<`), with awk and `wc -w` for scale, on a generated input of random
# Integers with mixed whitespace. Builds both programs in an optimised build,
# checks that they write byte-identical files, then runs the commands in
# alternation, round after round, and prints each one's median, minimum and
# maximum wall time, its peak memory and its speed relative to the textbook loop.
#
# usage: bench/run.sh [SIZE_MIB [ROUNDS]]      (default: 64 MiB, 11 rounds)
set -euo pipefail

size_mib=${1:-64}
rounds=${2:-11}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench

cmake --preset bench -S "$root" > /dev/null
cmake --build --preset bench > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/generate_input" "$size_mib" "$work/input.txt"

names=(oddeven_split textbook awk wc-w)
commands=(
  "$build/oddeven_split"
  "$build/bench/textbook_split"
  "awk '{ for (i = 1; i <= NF; i++) if (\$i % 2) printf \"%s \", \$i > \"odd.dat\"; else printf \"%s \", \$i > \"even.dat\" }' input.txt"
  "wc -w input.txt > /dev/null"
)
for name in "${names[@]}"; do
  mkdir "$work/$name"
  ln "$work/input.txt" "$work/$name/input.txt"
done

# The same files from the program and from the baseline, or no timing at all.
(cd "$work/oddeven_split" && "$build/oddeven_split")
(cd "$work/textbook" && "$build/bench/textbook_split")
for file in odd.dat even.dat; do
  if ! cmp "$work/oddeven_split/$file" "$work/textbook/$file"; then
    echo "bench: $file differs between oddeven_split and the textbook loop" >&2
    exit 1
  fi
done
echo "odd.dat and even.dat are byte-identical ($(wc -c < "$work/textbook/odd.dat") and $(wc -c < "$work/textbook/even.dat") bytes)"

# One run: "seconds peak-KiB", measured by /usr/bin/time.
measure() {
  (cd "$work/$1" && /usr/bin/time -f '%e %M' -o "$work/$1.time" sh -c "$2")
  cat "$work/$1.time"
}

for ((round = 0; round < rounds; ++round)); do
  for i in "${!names[@]}"; do
    measure "${names[$i]}" "${commands[$i]}" >> "$work/${names[$i]}.runs"
  done
done

median_of() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
baseline=$(cut -d' ' -f1 "$work/textbook.runs" | median_of)

echo
echo "input: ${size_mib} MiB, ${rounds} alternating rounds, $(nproc) cores"
printf '%-15s %9s %9s %9s %12s %10s\n' command median_s min_s max_s peak_KiB vs_textbook
for name in "${names[@]}"; do
  times=$(cut -d' ' -f1 "$work/$name.runs")
  median=$(echo "$times" | median_of)
  min=$(echo "$times" | sort -n | head -1)
  max=$(echo "$times" | sort -n | tail -1)
  peak=$(cut -d' ' -f2 "$work/$name.runs" | sort -n | tail -1)
  ratio=$(awk -v b="$baseline" -v m="$median" 'BEGIN { printf (m > 0 ? "%.2fx" : "n/a"), b / m }')
  printf '%-15s %9s %9s %9s %12s %10s\n' "$name" "$median" "$min" "$max" "$peak" "$ratio"
done
