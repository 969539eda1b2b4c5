"""End-to-end tests of the command line, the same for each program: --help and
--version answer on standard output, any other argument is a usage error, and
whatever the argument, the program touches no file and reads no input."""

import os
import unittest

from harness import (ON_WINDOWS, PROGRAM_NAME, PROGRAM_VERSION, ProgramTest, essential,
                     run, text_mode)

NAME = PROGRAM_NAME.encode()


def usage_error(argument: bytes) -> bytes:
    return (NAME + b": unexpected argument '" + argument + b"'\n"
            + b"Try '" + NAME + b" --help'.\n")


# Arguments, the exit status, and what stdout and stderr must hold; None for
# a help text, checked on its own.
CASES = [
    (["--version"], 0, NAME + b" " + PROGRAM_VERSION.encode() + b"\n", b""),
    (["--help"], 0, None, b""),
    (["--bogus"], 2, b"", usage_error(b"--bogus")),
    (["numbers.txt"], 2, b"", usage_error(b"numbers.txt")),
    (["-"], 2, b"", usage_error(b"-")),
    (["--help", "extra"], 2, b"", usage_error(b"extra")),
    (["extra", "--help"], 2, b"", usage_error(b"extra")),
    (["--version", "--help"], 2, b"", usage_error(b"--help")),
    # Quoted on one line: a line feed, a tab, a carriage return, a terminal's
    # escape sequence and a byte past ASCII are shown escaped, not obeyed; a
    # quote or a backslash inside is escaped too.
    (["two\nlines"], 2, b"", usage_error(b"two\\nlines")),
    (["a\tb\rc"], 2, b"", usage_error(b"a\\tb\\rc")),
    (["\x1b[2Jred"], 2, b"", usage_error(b"\\x1b[2Jred")),
    (["it's", "x"], 2, b"", usage_error(b"it\\'s")),
    (["back\\slash"], 2, b"", usage_error(b"back\\\\slash")),
]
# Windows hands a program its arguments in the console's code page, not as
# these bytes.
if not ON_WINDOWS:
    CASES.append((["caf\u00e9"], 2, b"", usage_error(b"caf\\xc3\\xa9")))

# A working directory as a user of oddeven_split leaves it.
FILES = {"input.txt": b"1 2 3\n", "odd.dat": b"old odd ", "even.dat": b"old even "}


class Arguments(ProgramTest):
    def test_arguments(self):
        for args, status, stdout, stderr in CASES:
            with self.subTest(args=args):
                for name, data in FILES.items():
                    (self.workdir / name).write_bytes(data)
                stdin_file = self.workdir / "stdin.txt"
                stdin_file.write_bytes(b"typed line\n")
                with open(stdin_file, "rb") as stdin:
                    done = run(stdin, cwd=self.workdir, args=args)
                    # Nothing read: the offset of the shared stdin file stays at 0.
                    self.assertEqual(os.lseek(stdin.fileno(), 0, os.SEEK_CUR), 0)
                self.assertRun(done, status, stderr=stderr)
                if stdout is None:
                    self.assertTrue(done.stdout.startswith(text_mode(b"Usage: " + NAME + b"\n")),
                                    done.stdout)
                    self.assertIn(b"Exit status", done.stdout)
                    self.assertTrue(done.stdout.endswith(text_mode(b"2 for an unexpected argument.\n")))
                else:
                    self.assertEqual(done.stdout, text_mode(stdout))
                # No file created, emptied or changed.
                self.assertEqual(sorted(p.name for p in self.workdir.iterdir()),
                                 sorted([*FILES, "stdin.txt"]))
                for name, data in FILES.items():
                    self.assertEqual((self.workdir / name).read_bytes(), data, name)

    # The answer that cannot be written is a failure, as any other output.
    @unittest.skipIf(ON_WINDOWS, "/dev/full is a Linux device")
    def test_help_on_full_device(self):
        self.assertRun(run(cwd=self.workdir, args=["--help"], stdout_path="/dev/full"), 1,
                       stderr=NAME + b": write error: No space left on device\n")

    # The version is the project's, under the program's own name.
    @essential
    def test_version(self):
        self.assertTrue(PROGRAM_VERSION)
        self.assertRun(run(cwd=self.workdir, args=["--version"]), 0,
                       stdout=text_mode(NAME + b" " + PROGRAM_VERSION.encode() + b"\n"))


if __name__ == "__main__":
    unittest.main()
