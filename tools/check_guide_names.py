#!/usr/bin/env python3
"""Fails when a reading guide cites, in backticks, a name of the project that
the code no longer has; names the guide's line for each.

    check_guide_names.py GUIDE

A name of the project, in an inline code span outside fenced blocks, is
- a file name with one of the extensions below (`main.cpp`,
  `kernels/kernel_choice.hpp`): some file of the repository must have that
  path, or end with it;
  A standard header in angle brackets (`<thread>`) is not checked.
- an identifier with an underscore or an inner capital (`read_integers`,
  `BlockMasks`, `ODDEVEN_SPLIT_SSE2`, `_mm_shuffle_epi8`), not qualified by
  `std::`: it must stand as a whole word in a source file of the repository
  (C++, CMake, Python or shell; not the Markdown, not this script).
Plain words (`classify`, `Kernel`) are not checked: too many are English too.
"""

import pathlib
import re
import subprocess
import sys

# Files whose names and words count as the code.
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".py", ".sh", ".cmake", ".txt", ".json", ".mjs", ".js"}
# Extensions that make a backticked word a file name.
FILE_SUFFIXES = ("cpp", "hpp", "h", "py", "sh", "md", "txt", "cmake", "json", "mjs", "js")
# Identifiers of the shape above that the guide may cite though no source
# file has them: terms of the system and the tools, not names of the project.
NOT_PROJECT_NAMES = {
    "_mm", "_mm256", "_mm512",  # the prefixes of the intrinsics' names, by register width
    "O_TRUNC",  # the flag of open() that the program leaves out on purpose
}

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
FILE_NAME = re.compile(r"(?<![\w./-])([\w.-]+(?:/[\w.-]+)*\.(?:%s))(?![\w])" % "|".join(FILE_SUFFIXES))
IDENTIFIER = re.compile(r"(?<![\w.:/-])((?:[A-Za-z_]\w*::)*)([A-Za-z_]\w*)")


def looks_like_project_name(word):
    return "_" in word or re.search(r"[a-z0-9][A-Z]", word) is not None


def main():
    if len(sys.argv) != 2:
        print("usage: check_guide_names.py GUIDE", file=sys.stderr)
        return 2
    guide = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(__file__).resolve().parent.parent
    try:
        tracked = subprocess.run(
            ["git", "-C", str(root), "ls-files"], check=True, capture_output=True, text=True
        ).stdout.split()
    except (OSError, subprocess.CalledProcessError):  # a copy without git: every file but the builds'
        tracked = [
            p.relative_to(root).as_posix()
            for p in root.rglob("*")
            if p.is_file() and not {"build", ".git", "node_modules"} & set(p.relative_to(root).parts)
        ]
    this_script = pathlib.Path(__file__).resolve()
    words = set()
    for name in tracked:
        path = root / name
        if path.suffix in SOURCE_SUFFIXES and path.resolve() != this_script and path.is_file():
            words.update(re.findall(r"\w+", path.read_text(encoding="utf-8", errors="replace")))

    def file_exists(name):
        name = name[2:] if name.startswith("./") else name
        return any((t == name or t.endswith("/" + name)) and (root / t).exists() for t in tracked)

    missing = []
    in_fence = False
    for number, line in enumerate(guide.read_text(encoding="utf-8").splitlines(), start=1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if in_fence:
            continue
        for span in CODE_SPAN.findall(line):
            if re.fullmatch(r"<[\w./]+>", span):
                continue  # a standard header, such as <condition_variable>
            for name in FILE_NAME.findall(span):
                if not file_exists(name):
                    missing.append((number, name, "no such file in the repository"))
            without_files = FILE_NAME.sub(" ", span)
            for qualifier, word in IDENTIFIER.findall(without_files):
                if qualifier.startswith("std::") or not looks_like_project_name(word):
                    continue
                if word not in words and word not in NOT_PROJECT_NAMES:
                    missing.append((number, qualifier + word, "the code has no such name"))
    for number, name, why in missing:
        print(f"{guide.name}:{number}: `{name}`: {why}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
