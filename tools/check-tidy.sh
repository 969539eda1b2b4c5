#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy on every source file of a
# build's compile database (by default the default preset's,
# build/default/compile_commands.json; configure it first with
# `cmake --preset default`) and fails on any finding: .clang-tidy makes every
# warning an error. JOBS files at a time (default 2).
#
# usage: tools/check-tidy.sh [BUILD_DIR]
set -euo pipefail

if [[ ${1:-} == --help ]]; then
  echo "usage: tools/check-tidy.sh [BUILD_DIR]   (default: build/default)"
  exit 0
fi
if (($# > 1)); then
  echo "usage: tools/check-tidy.sh [BUILD_DIR]   (default: build/default)" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
clang_tidy=${CLANG_TIDY:-clang-tidy}
database=$build/compile_commands.json
if [[ ! -f $database ]]; then
  echo "check-tidy: no $database; configure first: cmake --preset default" >&2
  exit 2
fi

# Each file once (a file may be compiled twice, as string_demo is for valgrind).
python3 -c 'import json, sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' "$database" |
  xargs -d '\n' -n 1 -P "${JOBS:-2}" "$clang_tidy" --quiet -p "$build"
echo "clang-tidy: no findings"
