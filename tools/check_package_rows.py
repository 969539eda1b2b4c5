#!/usr/bin/env python3
"""Fails when CONTRIBUTING.md's table of the Debian packages each preset needs
and the packages .ci/run installs on a fresh machine disagree; says each
package that differs, one line each.

    check_package_rows.py CONTRIBUTING.md .ci/run

CI installs every package of the table's rows and builds every preset on a
fresh machine, so a package that a preset needs and its row lacks fails CI
only if CI installs it anyway: hence the two must agree. Every package a row
names must be installed by .ci/run, and every package .ci/run installs must
be in a row, or named in the paragraph under the table (what CI's own checks
use besides the presets), or be cmake, which the text above the table names
for every preset.
"""

import re
import sys
from pathlib import Path

# A Debian package's name, with an architecture where it has one.
PACKAGE = re.compile(r"^[a-z0-9][a-z0-9+.-]+(?::[a-z0-9]+)?$")
BACKTICKED = re.compile(r"`([^`]+)`")


def packages_in(text: str) -> set:
    """The package names among the backticked words of `text`."""
    found = set()
    for span in BACKTICKED.findall(text):
        if "--" in span or "/" in span:
            continue  # a command or a path, not a list of packages
        found.update(word for word in span.split() if PACKAGE.match(word))
    return found


def rows_and_extras(contributing: str):
    """{preset: packages} of the table, and the packages the paragraph under it names."""
    lines = contributing.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if re.match(r"^\| preset \| Debian packages \|", line))
    except StopIteration:
        sys.exit("CONTRIBUTING.md has no table of the Debian packages each preset needs")
    rows = {}
    at = start + 2
    while at < len(lines) and lines[at].startswith("|"):
        cells = [cell.strip() for cell in lines[at].strip("|").split("|")]
        rows[cells[0].strip("`")] = packages_in(cells[1])
        at += 1
    while at < len(lines) and not lines[at].strip():
        at += 1
    paragraph = []
    while at < len(lines) and lines[at].strip():
        paragraph.append(lines[at])
        at += 1
    return rows, packages_in(" ".join(paragraph))


def installed_by(script: str) -> set:
    """The packages that `apt-get install` lines of the script name, and those
    of the arrays they install."""
    joined = script.replace("\\\n", " ")
    words = []
    for line in joined.splitlines():
        if "apt-get install" in line:
            words += line.split("apt-get install", 1)[1].split()
    for body in re.findall(r"\b\w+\+?=\(([^)]*)\)", joined):
        words += body.split()
    return {word for word in words if PACKAGE.match(word)}


def main() -> int:
    if len(sys.argv) != 3:
        sys.exit("usage: check_package_rows.py CONTRIBUTING.md .ci/run")
    rows, extras = rows_and_extras(Path(sys.argv[1]).read_text(encoding="utf-8"))
    installed = installed_by(Path(sys.argv[2]).read_text(encoding="utf-8"))
    faults = []
    for preset, packages in rows.items():
        faults += [f"the row of {preset} names {name}, which .ci/run does not install" for name in
                   sorted(packages - installed)]
    named = set().union(*rows.values()) | extras | {"cmake"}
    faults += [f".ci/run installs {name}, which no row names, nor the paragraph under the table" for name in
               sorted(installed - named)]
    for fault in faults:
        print(f"check_package_rows.py: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
