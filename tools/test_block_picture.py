#!/usr/bin/env python3
"""Tests of block_picture on bytes given on standard input, as the page's
"Look inside" gives them: the guide's block given that way draws the guide's
picture, every other picture in the guide (the small example's) is the
tool's drawing of its bytes, a short or a long input says so, and what the
picture says each file gets is what oddeven_split writes.

    BLOCK_PICTURE=... ODDEVEN_SPLIT=... GUIDE=... python3 -m unittest test_block_picture
"""

import ast
import os
import pathlib
import subprocess
import tempfile
import unittest

TOOL = os.environ["BLOCK_PICTURE"]
PROGRAM = os.environ["ODDEVEN_SPLIT"]
GUIDE = pathlib.Path(os.environ["GUIDE"])
MARKER = "<!-- block_picture: the output of tools/block_picture.cpp, checked by a test -->"


def draw(given, *args):
    run = subprocess.run([TOOL, *args], input=given, capture_output=True, check=True)
    assert run.stderr == b"", run.stderr
    return run.stdout.decode("ascii")


def guide_picture():
    text = GUIDE.read_text(encoding="utf-8")
    after = text[text.index(MARKER) + len(MARKER):].split("```text\n", 1)[1]
    return after.split("\n```\n", 1)[0] + "\n"


def pictures_in_guide():
    """Every fenced text block of the guide that is a picture: its first line
    is `block "..."`."""
    found = []
    for part in GUIDE.read_text(encoding="utf-8").split("```text\n")[1:]:
        body = part.split("\n```\n", 1)[0] + "\n"
        if body.startswith('block "'):
            found.append(body)
    return found


def block_of(picture):
    """The bytes of the picture's first line, `block "..."`, a C string."""
    first = picture.splitlines()[0]
    return ast.literal_eval("b" + first[len("block "):])


def split(given):
    with tempfile.TemporaryDirectory() as folder:
        pathlib.Path(folder, "input.txt").write_bytes(given)
        subprocess.run([PROGRAM], cwd=folder, check=True)
        return (pathlib.Path(folder, "odd.dat").read_bytes().decode(),
                pathlib.Path(folder, "even.dat").read_bytes().decode())


def split_reporting(given):
    """What the program writes to each file, its status and its standard error."""
    with tempfile.TemporaryDirectory() as folder:
        pathlib.Path(folder, "input.txt").write_bytes(given)
        run = subprocess.run([PROGRAM], cwd=folder, capture_output=True, check=False)
        return (pathlib.Path(folder, "odd.dat").read_bytes().decode(),
                pathlib.Path(folder, "even.dat").read_bytes().decode(), run.returncode, run.stderr.decode())


def what_files_get(picture):
    lines = picture.splitlines()
    odd = next(line for line in lines if line.startswith("odd.dat gets"))
    even = next(line for line in lines if line.startswith("even.dat gets"))
    return ast.literal_eval(odd.split(" ", 2)[2].strip()), ast.literal_eval(even.split(" ", 2)[2].strip())


class BlockPicture(unittest.TestCase):
    def test_guide_block_on_standard_input_draws_the_guide_picture(self):
        expected = guide_picture()
        self.assertEqual(len(block_of(expected)), 64)
        self.assertEqual(draw(block_of(expected)), expected)
        self.assertEqual(draw(b""), expected, "empty input draws the guide's block")
        # `-`, as the page runs it, reads standard input whatever it is.
        self.assertEqual(draw(block_of(expected), "-"), expected)
        self.assertEqual(draw(b"1 2 ", "-"), draw(b"1 2 "))

    def test_every_picture_in_the_guide_is_the_tools(self):
        pictures = pictures_in_guide()
        self.assertGreaterEqual(len(pictures), 2, "the small example's picture and the block's")
        for picture in pictures:
            with self.subTest(block=picture.splitlines()[0]):
                self.assertEqual(draw(block_of(picture)), picture)

    def test_rows_quoted_in_the_guide_are_the_pictures(self):
        # A fenced excerpt whose `text` row is a picture's shows some of its
        # rows, each under the picture's name for it: they must be the same marks.
        pictures = {}
        for picture in pictures_in_guide():
            rows = {line[:20].strip(): line[20:].split("  ")[0] for line in picture.splitlines()
                    if len(line) > 20 and line[:20].strip() and line[20] in "x.0123456789"}
            text = next(line[20:] for line in picture.splitlines() if line.startswith("text "))
            pictures[text] = rows
        quoted = 0
        for part in GUIDE.read_text(encoding="utf-8").split("```text\n")[1:]:
            body = part.split("\n```\n", 1)[0]
            if body.startswith('block "'):
                continue
            text = next((line[20:] for line in body.splitlines() if line.startswith("text ")), None)
            rows = next((rows for whole, rows in pictures.items() if text and whole.startswith(text.rstrip())), None)
            if rows is None:
                continue
            width = len(text)
            for line in body.splitlines():
                label = line[:20].strip()
                if label in rows and label not in ("text", "byte"):
                    quoted += 1
                    self.assertEqual(line[20:20 + width], rows[label][:width], line)
        self.assertGreater(quoted, 10, "the guide quotes rows of its pictures")

    def test_short_and_long_inputs_say_so(self):
        # (bytes given, the line after the block's, the block drawn)
        cases = [
            (b"7 -03 12\n+5 0 4 ", "16 bytes, fewer than a block of 64", b"7 -03 12\n+5 0 4 "),
            (b"1", "1 bytes, fewer than a block of 64", b"1"),
            (b"1 " * 50, "the first 64 of the 100 bytes given", b"1 " * 32),
        ]
        for given, note, drawn in cases:
            with self.subTest(given=given):
                picture = draw(given)
                self.assertEqual(block_of(picture), drawn)
                self.assertTrue(picture.splitlines()[1].startswith(note), picture.splitlines()[1])
                text_row = next(line for line in picture.splitlines() if line.startswith("text "))
                self.assertEqual(len(text_row) - 20, len(drawn), "one column per byte drawn")

    def test_what_the_files_get_is_what_the_program_writes(self):
        # Blocks that end in whitespace, so that the picture's region is the
        # whole input: what it says each file gets is the program's files.
        for given in [b"7 -03 12\n+5 0 4 ", b"-0 +00 -2147483648 2147483647 0012 \n",
                      b"9 -8 7 -6 5 -4 3 -2 1 0 11 -22 33 -44 55 -66 77 -88 99 -100 123".ljust(64),
                      bytes(range(48, 58)) + b" -" + bytes(range(49, 58)) + b"\t"]:
            with self.subTest(given=given):
                self.assertEqual(what_files_get(draw(given)), split(given))

    def test_a_number_out_of_range_ends_the_text_where_the_program_stops(self):
        # (block, the byte where the out-of-range number starts): the picture
        # says so, and that each file gets the text before it, which is what
        # the program writes before it stops with an error.
        cases = [
            (b"1 9999999999 2 ", 2),
            (b"-2147483649 4 ", 0),
            (b"12 -5 2147483647 -2147483648 4294967296 8 ", 29),
            (b"7 00000000003000000000 6 ", 2),
        ]
        for given, start in cases:
            with self.subTest(given=given):
                picture = draw(given)
                self.assertIn(f"checked: byte {start} starts a number out of range", picture)
                odd, even, status, stderr = split_reporting(given)
                self.assertEqual(what_files_get(picture), (odd, even))
                self.assertEqual(status, 1)
                self.assertEqual(stderr.count("\n"), 1, stderr)

    def test_a_bad_token_leaves_the_region_to_the_general_path(self):
        # No text of the compressing path is drawn for such a region: the
        # program reads it with its general path, and stops at the bad token.
        for given, odd, even in [(b"1 2 x 3 ", "1 ", "2 "), (b"4 --5 6 ", "", "4 "), (b"8 9+ 10 ", "9 ", "8 ")]:
            with self.subTest(given=given):
                picture = draw(given)
                self.assertIn("the general path reads the region", picture)
                self.assertNotIn("gets", picture)
                self.assertEqual(split_reporting(given)[:3], (odd, even, 1))
                self.assertEqual(split_reporting(given)[3].count("\n"), 1)


if __name__ == "__main__":
    unittest.main()
