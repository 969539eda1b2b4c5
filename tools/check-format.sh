#!/usr/bin/env bash
# Checks that every C++ source of the repository (*.cpp and *.hpp that git
# tracks) is formatted as .clang-format says, and fails on any difference,
# showing it. With --fix, formats the files in place instead.
#
# clang-format's output differs between major versions; the style is set for
# clang-format 14 (Debian 12's). CLANG_FORMAT names another binary.
#
# usage: tools/check-format.sh [--fix]
set -euo pipefail

usage="usage: tools/check-format.sh [--fix]"
fix=false
case $# in
  0) ;;
  1)
    case $1 in
      --fix) fix=true ;;
      --help) echo "$usage"; exit 0 ;;
      *) echo "check-format: unexpected argument '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    esac
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
version=$("$clang_format" --version)
if [[ ! $version =~ version\ 14\. ]]; then
  echo "check-format: the style is set for clang-format 14, this is: $version" >&2
  exit 2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
if $fix; then
  "$clang_format" -i "${files[@]}"
  exit 0
fi
status=0
for file in "${files[@]}"; do
  if ! "$clang_format" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
    status=1
  fi
done
if ((status != 0)); then
  echo "check-format: the files above differ from .clang-format's style; tools/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "clang-format: every file is formatted"
