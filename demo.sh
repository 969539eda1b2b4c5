#!/bin/sh
# Builds the programs and runs their demonstrations: array_demo prints
# its transcript, string_demo asks for a line on the terminal, and
# oddeven_split splits an example input.txt in a scratch folder and the two
# files it wrote are shown. Builds the programs alone (the `demo` preset, without the
# tests, so GoogleTest is not needed), and works from any directory.
#
# usage: ./demo.sh [--help]
set -e
usage="usage: demo.sh   (builds the programs and runs them; string_demo reads a typed line)"
case $# in
  0) ;;
  *)
    if [ $# -eq 1 ] && [ "$1" = --help ]; then
      echo "$usage"
      exit 0
    fi
    [ "$1" = --help ] && shift  # --help with more: the first one not understood
    echo "demo.sh: unexpected argument '$1'" >&2
    echo "$usage" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")" && pwd)
(cd "$root" && cmake --preset demo > /dev/null && cmake --build --preset demo > /dev/null)
bin=$root/build/demo

# A program's demonstration, where it needs more than a run in this folder.
demo_oddeven_split() {
  echo "--- oddeven_split, on this input.txt:"
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp "$root/oddeven_split/example/input.txt" "$scratch/"
  cat "$scratch/input.txt"
  (cd "$scratch" && "$bin/oddeven_split")
  echo "odd.dat:  $(cat "$scratch/odd.dat")"
  echo "even.dat: $(cat "$scratch/even.dat")"
}

# Every program of the build's list (cmake/Programs.cmake), in its order;
# one without a demonstration of its own is run as it stands.
separator=""
for program in $(cmake -P "$root/cmake/Programs.cmake"); do
  printf '%s' "$separator"
  separator="
"
  if command -v "demo_$program" > /dev/null 2>&1; then
    "demo_$program"
  else
    echo "--- $program"
    "$bin/$program"
  fi
done
