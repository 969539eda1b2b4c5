"""End-to-end tests of the system's limits on a run, the same for each
program: past a file size limit a write fails and is reported, never a death
by SIGXFSZ; and any stack limit under which the least C++ program runs is
enough for the program too."""

import ctypes
import resource
import unittest

from harness import (ON_WINDOWS, PROGRAM_NAME, RUN_PREFIX, TRIVIAL_PROGRAM, ProgramTest,
                     needs, run)

NAME = PROGRAM_NAME.encode()

# A normal run of a program: no arguments, and the standard input of the
# programs that read one (any other reads nothing, or meets its end).
NORMAL_STDIN = {"string_demo": b"Hello\n"}

# Which runs print to standard output: every program answers --help, and two
# print their work.
PRINTING_RUNS = [["--help"]] + ([[]] if PROGRAM_NAME != "oddeven_split" else [])

ADDR_NO_RANDOMIZE = 0x0040000  # personality(2): the same stack layout on every run


def with_limit(kind: int, value: int, fixed_layout: bool = False):
    def before_start() -> None:
        if fixed_layout:
            ctypes.CDLL(None).personality(ADDR_NO_RANDOMIZE)
        resource.setrlimit(kind, (value, value))
    return before_start


@unittest.skipIf(ON_WINDOWS, "resource limits are a POSIX mechanism")
class Limits(ProgramTest):
    # `ulimit -f 0` with standard output redirected to a file: the first
    # write fails with EFBIG, which is said in one line, status 1.
    @needs("RLIMIT_FSIZE")
    def test_file_size_limit_on_standard_output(self):
        for args in PRINTING_RUNS:
            with self.subTest(args=args):
                out = self.workdir / "out.txt"
                done = run(b"Hello\n", cwd=self.workdir, args=args, stdout_path=str(out),
                           before_start=with_limit(resource.RLIMIT_FSIZE, 0))
                self.assertRun(done, 1, stderr=NAME + b": write error: File too large\n")
                self.assertEqual(out.read_bytes(), b"")

    # Every stack limit from 4 KiB to 64 KiB under which the least C++
    # program runs gives the program's normal run, byte for byte. The stack
    # is laid out the same way on every run, or whether a limit is enough
    # would change from run to run by a few hundred bytes.
    @needs("RLIMIT_STACK")
    @unittest.skipUnless(TRIVIAL_PROGRAM, "the least C++ program is not built here")
    def test_small_stack(self):
        stdin = NORMAL_STDIN.get(PROGRAM_NAME, b"")
        (self.workdir / "input.txt").write_bytes(b"1 2 3 4 5\n")
        expected = run(stdin, cwd=self.workdir)
        self.assertEqual(expected.status, 0)
        tried = []
        for limit_kib in range(4, 65, 2):
            limit = with_limit(resource.RLIMIT_STACK, limit_kib * 1024, fixed_layout=True)
            if run(cwd=self.workdir, program=TRIVIAL_PROGRAM, before_start=limit).status != 0:
                continue
            tried.append(limit_kib)
            with self.subTest(limit_kib=limit_kib):
                self.assertEqual(run(stdin, cwd=self.workdir, before_start=limit), expected)
        if not tried:
            self.skipTest("the least C++ program runs under none of these stack limits here")
        if not RUN_PREFIX:
            self.assertLessEqual(min(tried), 16)  # the limits tried include the small ones


if __name__ == "__main__":
    unittest.main()
