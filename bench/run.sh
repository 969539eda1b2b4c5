#!/usr/bin/env bash
# Times oddeven_split against the textbook loop (`while (infile >> n)` with
# `<<`) and the I/O floor (the same bytes read in 64 KiB chunks and written,
# nothing else), with awk and `wc -w` for scale, on generated inputs of every
# shape: mixed, small numbers, leading zeros, wide runs of blanks, one number
# per line. Builds the programs in an optimised build; for each shape, checks
# that oddeven_split and the textbook loop write byte-identical files, then
# runs the commands in alternation, round after round, each timed by its own
# wall clock (Python's perf_counter, far finer than the 10 ms of
# /usr/bin/time), after one untimed run that measures its peak memory, and
# prints each one's median, minimum and maximum in milliseconds, its peak
# memory, and its time relative to the I/O floor and to the textbook loop; at
# the end, oddeven_split's ratios of every shape side by side. oddeven_split
# runs once with the kernel it chooses itself, and once more with each kernel
# that this processor runs, named by ODDEVEN_SPLIT_KERNEL (rows kernel:NAME).
#
# usage: bench/run.sh [SIZE_MIB [ROUNDS]]      (default: 64 MiB, 5 rounds)
# BENCH_CPUS=0 bench/run.sh runs every command on CPU 0 alone (taskset -c),
# to see what a single core makes of the program. BENCH_NEW_FILES=1
# bench/run.sh removes each command's outputs of its last run before it runs
# again, untimed: by default every command writes over the files of its last
# run, as a user running it again in the same folder does.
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
names=(io-floor oddeven_split textbook awk wc-w)
commands=(
  "$build/bench/copy_floor"
  "$build/oddeven_split"
  "$build/bench/textbook_split"
  "awk '{ for (i = 1; i <= NF; i++) if (\$i % 2) printf \"%s \", \$i > \"odd.dat\"; else printf \"%s \", \$i > \"even.dat\" }' input.txt"
  "wc -w input.txt > /dev/null"
)

# The kernels that this processor runs: the build's, as --help lists them
# (where the tests take them from), less those that this processor cannot
# run, which the program refuses with status 2 before it touches a file.
build_kernels=$("$build/oddeven_split" --help | sed -n "s/.*one of this build's: \(.*\)\.\$/\1/p" | tr -d ',')
kernels=""
mkdir "$work/probe"
for kernel in $build_kernels; do
  status=0
  (cd "$work/probe" && ODDEVEN_SPLIT_KERNEL=$kernel "$build/oddeven_split" 2> /dev/null) || status=$?
  if [[ $status -ne 2 ]]; then
    kernels+="$kernel "
  fi
done
rm -rf "$work/probe"
if [[ -z $kernels ]]; then
  echo "bench: oddeven_split --help listed no kernel that this processor runs" >&2
  exit 1
fi
for kernel in $kernels; do
  names+=("kernel:$kernel")
  commands+=("ODDEVEN_SPLIT_KERNEL=$kernel $build/oddeven_split")
done

# One timed run of command $2 in the folder of $1: its wall time in seconds.
# A command without shell syntax is started directly, so that no shell's
# start is timed; leading NAME=VALUE words go to its environment.
measure() {
  (cd "$work/$1" && python3 -c '
import os, shlex, sys, time
command = sys.argv[1]
argv = ["sh", "-c", command] if any(c in command for c in "<>|&;$\x27\"") else shlex.split(command)
environment = dict(os.environ)
while argv[0] != "sh" and "=" in argv[0]:
    name, _, value = argv.pop(0).partition("=")
    environment[name] = value
cpus = os.environ.get("BENCH_CPUS", "")
if cpus:
    argv = ["taskset", "-c", cpus] + argv
start = time.perf_counter()
child = os.posix_spawnp(argv[0], argv, environment)
_, status, _ = os.wait4(child, 0)
elapsed = time.perf_counter() - start
if status != 0:
    sys.exit("bench: %s failed with status %d" % (command, status))
print("%.6f" % elapsed)
' "$2")
}

# The peak memory of command $2 in the folder of $1, in KiB, by /usr/bin/time
# (a child of Python would count the memory of Python too). Untimed: it also
# warms the caches for the timed rounds.
peak_memory() {
  (cd "$work/$1" && /usr/bin/time -f '%M' -o "$work/$1.peak" sh -c "exec env $2")
  cat "$work/$1.peak"
}

median_of() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "input: ${size_mib} MiB per shape, ${rounds} alternating rounds, $(nproc) cores${BENCH_CPUS:+, every command on CPU ${BENCH_CPUS} alone}${BENCH_NEW_FILES:+, outputs removed before every run}"
echo "times in milliseconds of wall clock; vs_floor: median / the I/O floor's median (lower is better),"
echo "vs_textbook: the textbook loop's median / median (higher is better)"
printf '%-7s %-14s %9s %9s %9s %9s %9s %12s\n' shape command median_ms min_ms max_ms peak_KiB vs_floor vs_textbook
declare -A summary_floor summary_textbook
for shape in "${shapes[@]}"; do
  rm -rf "${work:?}"/*
  "$build/bench/generate_input" "$size_mib" "$work/input.txt" "$shape"
  for name in "${names[@]}"; do
    mkdir "$work/$name"
    ln "$work/input.txt" "$work/$name/input.txt"
  done

  # The same files from the program and from the baseline, or no timing at all.
  (cd "$work/textbook" && "$build/bench/textbook_split")
  for name in oddeven_split $(printf 'kernel:%s ' $kernels); do
    kernel=""
    [[ $name == kernel:* ]] && kernel=${name#kernel:}
    (cd "$work/$name" && ODDEVEN_SPLIT_KERNEL=$kernel "$build/oddeven_split")
    for file in odd.dat even.dat; do
      if ! cmp "$work/$name/$file" "$work/textbook/$file"; then
        echo "bench: $shape: $file differs between $name and the textbook loop" >&2
        exit 1
      fi
    done
  done

  for i in "${!names[@]}"; do
    peak_memory "${names[$i]}" "${commands[$i]}" > "$work/${names[$i]}.peak_kib"
  done
  for ((round = 0; round < rounds; ++round)); do
    for i in "${!names[@]}"; do
      if [[ -n ${BENCH_NEW_FILES:-} ]]; then
        rm -f "$work/${names[$i]}/odd.dat" "$work/${names[$i]}/even.dat"
      fi
      measure "${names[$i]}" "${commands[$i]}" >> "$work/${names[$i]}.runs"
    done
  done

  textbook=$(median_of < "$work/textbook.runs")
  floor=$(median_of < "$work/io-floor.runs")
  for name in "${names[@]}"; do
    times=$(cat "$work/$name.runs")
    median=$(echo "$times" | median_of)
    min=$(echo "$times" | sort -n | head -1)
    max=$(echo "$times" | sort -n | tail -1)
    peak=$(cat "$work/$name.peak_kib")
    row=$(awk -v m="$median" -v lo="$min" -v hi="$max" -v f="$floor" -v t="$textbook" 'BEGIN {
      printf "%9.1f %9.1f %9.1f ", 1000 * m, 1000 * lo, 1000 * hi
      if (m > 0 && f > 0) printf "%8.2fx ", m / f; else printf "%9s ", "n/a"
      if (m > 0 && t > 0) printf "%11.2fx", t / m; else printf "%12s", "n/a"
    }')
    read -r median_ms min_ms max_ms vs_floor vs_textbook <<< "$row"
    printf '%-7s %-14s %9s %9s %9s %9s %9s %12s\n' "$shape" "$name" "$median_ms" "$min_ms" "$max_ms" "$peak" \
      "$vs_floor" "$vs_textbook"
    if [[ $name == oddeven_split || $name == kernel:* ]]; then
      summary_floor[$name]+=$(printf '  %s %s' "$shape" "$vs_floor")
      summary_textbook[$name]+=$(printf '  %s %s' "$shape" "$vs_textbook")
    fi
  done
done
echo
echo "files byte-identical to the textbook loop's for every shape, with every kernel"
echo "time / I/O floor:"
for name in oddeven_split $(printf 'kernel:%s ' $kernels); do
  printf '  %-14s%s\n' "$name" "${summary_floor[$name]}"
done
echo "speed vs textbook:"
for name in oddeven_split $(printf 'kernel:%s ' $kernels); do
  printf '  %-14s%s\n' "$name" "${summary_textbook[$name]}"
done
