#!/usr/bin/env python3
"""Fails when a list of scanning kernels in the docs differs from the kernels
that an x86-64 build of oddeven_split has, as its --help lists them; names the
file and line of each such list.

    check_kernel_lists.py ODDEVEN_SPLIT DOC...

A list is three or more kernel names (and any word between them), each in
backticks or quotes or bare,
joined by commas, "and" or "or" (`avx512`, `avx2`, ..., or "it runs avx512,
avx2, ..."), or four or more of their headers (swar_kernel.hpp, ...). The
names of kernels for other targets, those that the guide's table of kernels
(a row per `NameKernel`) gives neither x86-64 nor "every target", may stand
in a list too. A list of names must give the build's kernels in the build's
order; a list of headers, in any order, every kernel there is. The guide's
table itself must give x86-64 to exactly the build's kernels, in its order.
Run only on x86-64, where the build has the kernels that the docs describe.
"""

import re
import subprocess
import sys
from pathlib import Path

HELP_LIST = re.compile(r"one of this build's: ([a-z0-9, ]+)\.")
TABLE_ROW = re.compile(r"^\| `([A-Z][A-Za-z0-9]*)Kernel` \| ([^|]*) \|", re.MULTILINE)
WORD = r"[`'\"]?([a-z][a-z0-9]*)[`'\"]?"
JOIN = r"(?:,? and |,? or |, )"
NAME_LIST = re.compile(WORD + r"(?:" + JOIN + WORD + r")+")
HEADER_LIST = re.compile(r"`?([a-z0-9]+)_kernel\.hpp`?(?:" + JOIN + r"`?([a-z0-9]+)_kernel\.hpp`?)+")


def kernels_of_build(program: str) -> list:
    help_text = subprocess.run([program, "--help"], capture_output=True, check=True, text=True).stdout
    found = HELP_LIST.search(help_text.replace("\n", " "))
    if not found:
        sys.exit(f"{program} --help lists no kernels")
    return found.group(1).split(", ")


def main() -> int:
    program, *docs = sys.argv[1:]
    if not docs:
        sys.exit("usage: check_kernel_lists.py ODDEVEN_SPLIT DOC...")
    built = kernels_of_build(program)
    texts = {doc: Path(doc).read_text(encoding="utf-8") for doc in docs}
    failures = []

    table = [(name.lower(), where) for text in texts.values() for name, where in TABLE_ROW.findall(text)]
    if not table:
        failures.append("no document has the table of kernels (a row per `NameKernel`)")
    on_x86_64 = [name for name, where in table if "x86-64" in where or "every target" in where]
    if table and on_x86_64 != built:
        failures.append(f"the table of kernels gives x86-64 {', '.join(on_x86_64)}; the build has {', '.join(built)}")
    elsewhere = {name for name, _ in table} - set(built)

    for doc, text in texts.items():
        # Joined lines: a list may run over a line break.
        flat = re.sub(r"\s*\n\s*", " ", text)
        line_starts = [m.start() for m in re.finditer(r"(?:^|(?<=\s))\S", text)]
        def line_of(offset_in_flat):
            # The line of the offset_in_flat-th non-space run; close enough to
            # find the list, counted on the original text.
            words_before = len(flat[:offset_in_flat].split())
            start = line_starts[min(words_before, len(line_starts) - 1)]
            return text.count("\n", 0, start) + 1

        for match in NAME_LIST.finditer(flat):
            names = [word for word in re.findall(WORD, match.group(0)) if word not in ("", "and", "or")]
            known = [i for i, name in enumerate(names) if name in built or name in elsewhere]
            if len(known) < 3:
                continue
            # From the first kernel name to the last: a word between them
            # that names no kernel is a kernel that the build lacks.
            kernels = names[known[0]:known[-1] + 1]
            shown = [name for name in kernels if name not in elsewhere]
            if shown != built:
                failures.append(f"{doc}:{line_of(match.start())}: lists the kernels {', '.join(kernels)}; "
                                f"the build has {', '.join(built)}")
        for match in HEADER_LIST.finditer(flat):
            names = re.findall(r"([a-z0-9]+)_kernel\.hpp", match.group(0))
            if len(names) >= 4 and set(names) != set(built) | elsewhere:
                failures.append(f"{doc}:{line_of(match.start())}: lists the kernels' headers of "
                                f"{', '.join(names)}; there are {', '.join(sorted(set(built) | elsewhere))}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
