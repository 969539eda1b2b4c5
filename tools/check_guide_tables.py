#!/usr/bin/env python3
"""Fails when a table of the reading guide that tools/guide_tables prints
(the digit test of section 4.1, the transposes of section 4.3) differs from
what the tool prints, and names the guide's first line that differs; with
--update, writes the tool's tables into the guide instead.

    check_guide_tables.py GUIDE_TABLES GUIDE [--update]

The guide holds each table in the fenced block that follows its marker line,
`<!-- guide_tables NAME: ... -->`. Every table that the tool names must
stand in the guide once, and every marker must name one of them.
"""

import pathlib
import re
import subprocess
import sys

MARKER = re.compile(r"^<!-- guide_tables (\w+):[^\n]*-->$")
FENCE_OPEN = "```text"
FENCE_CLOSE = "```"


def tool_output(tool, *args):
    """What the tool prints; a tool that fails (it refuses to print a table
    that the code does not give) ends the check with its message."""
    run = subprocess.run([tool, *args], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{tool} {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--update"):
        print("usage: check_guide_tables.py GUIDE_TABLES GUIDE [--update]", file=sys.stderr)
        return 2
    tool, guide = argv[1], pathlib.Path(argv[2])
    update = len(argv) == 4
    names = tool_output(tool, "--names").split()
    lines = guide.read_text(encoding="utf-8").split("\n")
    problems = []
    seen = {}
    at = 0
    while at < len(lines):
        found = MARKER.match(lines[at])
        if not found:
            at += 1
            continue
        name = found.group(1)
        where = f"{guide}:{at + 1}"
        if name not in names:
            problems.append(f"{where}: no table named {name}; guide_tables --names lists {', '.join(names)}")
            at += 1
            continue
        if name in seen:
            problems.append(f"{where}: the table {name} stands already on line {seen[name]}")
        seen[name] = at + 1
        if at + 1 >= len(lines) or lines[at + 1] != FENCE_OPEN or FENCE_CLOSE not in lines[at + 2:]:
            problems.append(f"{where}: no fenced block after the marker of {name}")
            at += 1
            continue
        first = at + 2
        end = lines.index(FENCE_CLOSE, first)
        printed = tool_output(tool, name).rstrip("\n").split("\n")
        copy = lines[first:end]
        if copy != printed:
            if update:
                lines[first:end] = printed
                end = first + len(printed)
            else:
                differs = next((i for i, (a, b) in enumerate(zip(copy, printed)) if a != b), min(len(copy), len(printed)))
                problems.append(f"{guide}:{first + differs + 1}: the table {name} differs from what guide_tables "
                                f"prints: {printed[differs] if differs < len(printed) else '(no more lines)'!r}")
        at = end + 1
    for name in names:
        if name not in seen:
            problems.append(f"{guide}: no marker of the table {name}")
    if update:
        guide.write_text("\n".join(lines), encoding="utf-8")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
