#!/usr/bin/env bash
# Builds the three packages (the package-linux and package-windows-x86
# workflows) and tries each as a user would: unpacks it in a scratch folder and
# runs the programs from there. The .deb and the .tar.gz: array_demo against
# the golden transcript, oddeven_split on the example input.txt, string_demo
# with a typed line, the user's README, copyright and changelog.gz in
# share/doc/array-string-demos/ and a manual page per program that man can
# read; lintian must find no error and no warning in the .deb. The .zip: its
# programs are PE32 console programs, its README.txt and LICENSE.txt
# have CR LF line breaks, and array_demo.exe under wine writes the transcript
# with CR LF line breaks. The .tar.gz and the .zip hold playground.html, the
# web workflow's (which must have run first), at their top. The web archive
# (the site with the compiler, made from the web build): its README, licence
# and notices, and the site unpacked, served and array_demo built in it in
# Chromium (web/test/check-archive.mjs).
#
# Wine runs in the windows-x86 build's prefix, with whatever environment the
# caller gives it (.ci/run passes QEMU_RESERVED_VA where wine runs under qemu).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

fail() { echo "check-packages: $*" >&2; exit 1; }

rm -rf build/packages
cmake --workflow --preset package-linux
cmake --workflow --preset package-windows-x86

# Exactly one file per pattern, or the check is about the wrong package.
one_package() {
  local matches=(build/packages/$1)
  [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || fail "expected one package build/packages/$1, found: ${matches[*]}"
  echo "$root/${matches[0]}"
}
deb=$(one_package 'array-string-demos_*_amd64.deb')
tgz=$(one_package 'array_string_demos-*-linux-x86_64.tar.gz')
zip=$(one_package 'array_string_demos-*-windows-x86.zip')

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_checked NAME EXPECTED_STATUS COMMAND...: runs in the current directory,
# stdout to $scratch/out; a different status or any stderr fails.
run_checked() {
  local name=$1 expected=$2 status=0
  shift 2
  "$@" > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected ($(head -c 200 "$scratch/err"))"
  [ ! -s "$scratch/err" ] || fail "$name: wrote to stderr: $(head -c 200 "$scratch/err")"
}

# The user's README with the version filled in, the line breaks as given.
sed "s/@PROJECT_VERSION@/$(dpkg-deb -f "$deb" Version)/" packaging/README > "$scratch/README"
grep -q '^Version [0-9]' "$scratch/README" || fail "packaging/README has no version line"

# check_programs LABEL ROOT: the programs (cmake/Programs.cmake) of one unpacked package in
# ROOT/bin, its documents and its manual pages.
check_programs() {
  local label=$1 bin=$2/bin doc=$2/share/doc/array-string-demos man=$2/share/man/man1
  cmp -s "$doc/README" "$scratch/README" || fail "$label: $doc/README is missing or differs from packaging/README"
  grep -q '^License: Expat$' "$doc/copyright" || fail "$label: $doc/copyright does not give the licence"
  gzip -dc "$doc/changelog.gz" | cmp -s - packaging/changelog || fail "$label: $doc/changelog.gz is not packaging/changelog"
  for program in $(cmake -P cmake/Programs.cmake); do
    # man -l formats the page as `man PROGRAM` would once installed.
    MANWIDTH=80 man -l -P cat "$man/$program.1.gz" > "$scratch/man" 2> "$scratch/err" \
      || fail "$label: man cannot read $man/$program.1.gz: $(head -c 200 "$scratch/err")"
    grep -q "^NAME" "$scratch/man" && grep -Eq "^ +$program +- " "$scratch/man" && grep -q -- "--version" "$scratch/man" \
      || fail "$label: the manual page of $program has no NAME line for it or no --version"
  done

  run_checked "$label: array_demo" 0 "$bin/array_demo"
  cmp -s "$scratch/out" tests/golden/array_demo.txt || fail "$label: array_demo's output differs from tests/golden/array_demo.txt"

  local work=$scratch/$label.oddeven
  mkdir "$work"
  cp oddeven_split/example/input.txt "$work/"
  (cd "$work" && run_checked "$label: oddeven_split" 0 "$bin/oddeven_split")
  # Expected files from awk: every number as `<<` writes it (no plus sign, no
  # leading zeros), then one space, by the parity of its last digit. Worked on
  # the text, since mawk's number formatting clips -2147483648.
  awk -v odd="$scratch/odd.expected" -v even="$scratch/even.expected" '{
    for (i = 1; i <= NF; i++) {
      digits = $i; sign = ""
      if (digits ~ /^[-+]/) { if (digits ~ /^-/) sign = "-"; digits = substr(digits, 2) }
      sub(/^0+/, "", digits)
      if (digits == "") { digits = "0"; sign = "" }
      printf "%s%s ", sign, digits > (substr(digits, length(digits)) % 2 ? odd : even)
    }
  }' "$work/input.txt"
  for file in odd even; do
    touch "$scratch/$file.expected"
    cmp -s "$work/$file.dat" "$scratch/$file.expected" \
      || fail "$label: oddeven_split's $file.dat differs from what awk expects"
    rm "$scratch/$file.expected"
  done

  printf 'Hello\n' | run_checked "$label: string_demo" 0 "$bin/string_demo"
  cmp -s "$scratch/out" <(printf '6\nCDE\nBCDEF\nBwxyzEF\nPut string: Hello\nHeill\n') \
    || fail "$label: string_demo's output for the typed line Hello is not as expected"
  echo "$label: the programs, README, copyright, changelog.gz and manual pages are right"
}

mkdir "$scratch/deb-root"
dpkg-deb -x "$deb" "$scratch/deb-root"
for field in Package Version Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail ".deb: no $field field"
done
# The Depends line that dpkg-shlibdeps worked out is the one README.md states.
readme_depends=$(grep -o '`libc6 ([^`]*`' README.md | tr -d '`')
[ "$(grep -c . <<< "$readme_depends")" -eq 1 ] || fail "README.md does not state one Depends line (\`libc6 (...)...\`)"
[ "$(dpkg-deb -f "$deb" Depends)" = "$readme_depends" ] \
  || fail ".deb: Depends is '$(dpkg-deb -f "$deb" Depends)', README.md says '$readme_depends'"
check_programs deb "$scratch/deb-root/usr"
# No error and no warning; informational notes (-I) are shown but allowed.
lintian -I --fail-on error,warning "$deb" || fail ".deb: lintian found an error or a warning"
echo "deb: lintian finds no error and no warning"

mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz"
top=$scratch/tgz/$(basename "$tgz" .tar.gz)
check_programs tar.gz "$top"
cmp -s "$top/playground.html" build/web/playground.html || fail "tar.gz: playground.html is missing or not build/web/playground.html"
dpkg-deb -c "$deb" > "$scratch/deb-files"
! grep -q playground.html "$scratch/deb-files" || fail ".deb: holds playground.html, meant for the archives alone"
echo "tar.gz: playground.html at its top; the .deb has none"

mkdir "$scratch/zip"
unzip -q "$zip" -d "$scratch/zip"
top=$scratch/zip/$(basename "$zip" .zip)
# The README and the licence as Windows text: every line break CR LF.
sed 's/$/\r/' "$scratch/README" | cmp -s - "$top/README.txt" || fail "zip: README.txt is missing or not packaging/README with CR LF line breaks"
sed 's/$/\r/' LICENSE | cmp -s - "$top/LICENSE.txt" || fail "zip: LICENSE.txt is missing or not LICENSE with CR LF line breaks"
cmp -s "$top/playground.html" build/web/playground.html || fail "zip: playground.html is missing or not build/web/playground.html"
for program in $(cmake -P cmake/Programs.cmake); do
  [[ $(file -b "$top/bin/$program.exe") == "PE32 executable (console) Intel 80386"* ]] \
    || fail "zip: bin/$program.exe is not a 32-bit Windows console program"
done
# Windows text mode: the transcript with every line break CR LF, 138 bytes.
sed 's/$/\r/' tests/golden/array_demo.txt > "$scratch/array_demo.crlf"
[ "$(wc -c < "$scratch/array_demo.crlf")" -eq 138 ] || fail "the CR LF transcript is not 138 bytes"
status=0
(cd "$scratch/zip" && WINEPREFIX="$root/build/windows-x86/wineprefix" WINEDEBUG=-all \
  timeout 900 wine "$top/bin/array_demo.exe" > "$scratch/out" 2> "$scratch/err") || status=$?
[ "$status" -eq 0 ] || fail "zip: array_demo.exe under wine: exit status $status ($(head -c 200 "$scratch/err"))"
cmp -s "$scratch/out" "$scratch/array_demo.crlf" \
  || fail "zip: array_demo.exe's output under wine differs from the transcript with CR LF line breaks"
echo "zip: the PE32 console programs, README.txt and LICENSE.txt with CR LF, playground.html; array_demo.exe writes the CR LF transcript under wine"

# The web archive, from the web workflow's build.
cmake --build --preset web --target web-archive > /dev/null
web=$(one_package 'array_string_demos-*-web.tar.gz')
mkdir "$scratch/web"
tar -xzf "$web" -C "$scratch/web"
top=$scratch/web/$(basename "$web" .tar.gz)
for file in README.txt LICENSE.txt site/index.html site/NOTICES.txt site/source/programs.json site/vendor/clang/llvm.core.wasm.gz site/pch/std.hpp.pch.gz; do
  [ -f "$top/$file" ] || fail "web archive: no $file"
done
for package in @yowasp/clang @codemirror/view @xterm/xterm @bjorn3/browser_wasi_shim; do
  grep -q "^== $package " "$top/site/NOTICES.txt" || fail "web archive: NOTICES.txt gives no licence for $package"
done
node web/test/check-archive.mjs "$top/site" tests/golden/array_demo.txt || fail "web archive: the served site did not build array_demo"
