#!/usr/bin/env python3
"""Fails when a reading guide cites, in backticks, a name of the project that
the code no longer has, or one that the code defines and never uses (dead
code, which a guide must not teach); names the guide's line for each.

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
  When the code defines it (a function, type, constant, member or macro)
  and no line of code, comments left out, uses it beyond its definitions,
  the name is dead code: called by no program, tool or test.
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

# What stands before a name on the line of its definition: a declaration's
# specifiers and type (`constexpr std::uint64_t `, `struct `, `static bool `),
# `#define `, or Python's `def `/`class `. A call or any other use has
# something else before it: `return `, `(`, `=`, `.`, an operator.
DEFINITION_PREFIX = re.compile(
    r"^\s*(?:#\s*define\s+|def\s+|(?:template\s*<[^;{}()]*>\s*)?[A-Za-z_][\w:<>,\s*&]*[\s*&])$")
NOT_A_TYPE = re.compile(r"^\s*(?:return|else|case|goto|throw|delete|new|co_return|co_yield|using\s+namespace)\b")
C_LIKE = {".cpp", ".hpp", ".h", ".js", ".mjs"}
HASH_COMMENTS = {".py", ".sh", ".cmake", ".txt"}


def code_without_comments(path, text):
    """The text of a source file without its comments (roughly: enough to
    tell a use in code from a mention in prose)."""
    if path.suffix in C_LIKE:
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        return re.sub(r"//[^\n]*", "", text)
    if path.suffix in HASH_COMMENTS:
        return re.sub(r"(?m)(^|\s)#(?!\s*define\b)[^\n]*", r"\1", text)
    return text


def count_definitions_and_uses(code_texts):
    """For every identifier of the code: how often a line defines it, and how
    often it stands anywhere else."""
    definitions = {}
    uses = {}
    for text in code_texts:
        for line in text.splitlines():
            for found in re.finditer(r"\b[A-Za-z_]\w*\b", line):
                word = found.group()
                before = line[: found.start()]
                is_definition = DEFINITION_PREFIX.match(before) and not NOT_A_TYPE.match(before)
                table = definitions if is_definition else uses
                table[word] = table.get(word, 0) + 1
    return definitions, uses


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
    code_texts = []
    for name in tracked:
        path = root / name
        if path.suffix in SOURCE_SUFFIXES and path.resolve() != this_script and path.is_file():
            text = path.read_text(encoding="utf-8", errors="replace")
            words.update(re.findall(r"\w+", text))
            code_texts.append(code_without_comments(path, text))
    definitions, uses = count_definitions_and_uses(code_texts)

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
                if word in NOT_PROJECT_NAMES:
                    continue
                if word not in words:
                    missing.append((number, qualifier + word, "the code has no such name"))
                elif definitions.get(word, 0) > 0 and uses.get(word, 0) == 0:
                    missing.append((number, qualifier + word, "the code defines it but nothing uses it (dead code)"))
    for number, name, why in missing:
        print(f"{guide.name}:{number}: `{name}`: {why}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
