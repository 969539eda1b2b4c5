"""End-to-end tests of array_demo: its whole transcript and its exit status."""

import os
import unittest

from harness import GOLDEN, ON_WINDOWS, ProgramTest, essential, run, text_mode

TRANSCRIPT = (GOLDEN / "array_demo.txt").read_bytes()


class ArrayDemo(ProgramTest):
    # The golden file itself: 18 lines, 120 bytes with newline line breaks.
    def test_golden_transcript_is_the_fixed_one(self):
        self.assertEqual(TRANSCRIPT.count(b"\n"), 18)
        self.assertEqual(len(TRANSCRIPT), 120)

    # The whole output, byte for byte, with nothing on stderr and status 0.
    # Windows text mode turns each of the 18 newlines into CR LF: 138 bytes.
    @essential
    def test_prints_the_transcript(self):
        done = run(cwd=self.workdir)
        self.assertRun(done, 0, stdout=text_mode(TRANSCRIPT))
        self.assertEqual(len(done.stdout), 138 if ON_WINDOWS else 120)

    # Standard input is never read: the offset of a shared stdin file stays at 0.
    def test_never_reads_standard_input(self):
        stdin_file = self.workdir / "stdin.txt"
        stdin_file.write_bytes(b"1 2 3\n" * 1000)
        with open(stdin_file, "rb") as stdin:
            self.assertRun(run(stdin, cwd=self.workdir), 0, stdout=text_mode(TRANSCRIPT))
            self.assertEqual(os.lseek(stdin.fileno(), 0, os.SEEK_CUR), 0)

    # A transcript that cannot be written is a failure, said in one line.
    def test_full_device_is_a_write_error(self):
        self.assertRun(run(cwd=self.workdir, stdout_path="/dev/full"), 1,
                       stderr=b"array_demo: write error: No space left on device\n")


if __name__ == "__main__":
    unittest.main()
