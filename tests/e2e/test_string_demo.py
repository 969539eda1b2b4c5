"""End-to-end tests of string_demo: the string results, then the typed line."""

import os
import unittest

from harness import ON_WINDOWS, ProgramTest, essential, needs, run, text_mode

STRING_RESULTS = b"6\nCDE\nBCDEF\nBwxyzEF\n"
PROMPT = b"Put string: "

# Typed bytes, and what the program must print after its prompt.
TYPED_LINES = [
    (b"Hello\n", b"Hello\nHeill\n"),
    (b"", b"\n\n"),                                  # end of input at once
    (b"\n", b"\n\n"),                                # an empty line
    (b"Q\n", b"Q\nQ\n"),                             # its terminator at 1 stays
    (b"Hi\n", b"Hi\nHiill\n"),                       # 2 to 4 bytes: the edit runs
    (b"abc\n", b"abc\nabill\n"),                     #   over the terminator into
    (b"abcd\n", b"abcd\nabill\n"),                   #   bytes that start zeroed
    (b"12345\n", b"12345\n12ill\n"),
    (b"123456789\n", b"123456789\n12ill6789\n"),     # 9 bytes fit whole
    (b"1234567890\n", b"123456789\n12ill6789\n"),    # the 10th is cut off
    (b"abcdefghijkl\n", b"abcdefghi\nabillfghi\n"),
    (b"  abc\n", b"  abc\n  ill\n"),                 # leading blanks are kept
    (b"\ta\tb\n", b"\ta\tb\n\taill\n"),                # tabs are kept too
    (b"Hello", b"Hello\nHeill\n"),                   # end of input ends the line
    (b"ab\ncd\n", b"ab\nabill\n"),                   # only the first line is read
]


class StringDemo(ProgramTest):
    # The whole standard output for each typed line; status 0 on every path,
    # also when the line is too long or the input ends at once.
    def test_typed_lines(self):
        for typed, shown in TYPED_LINES:
            with self.subTest(typed=typed):
                self.assertRun(run(typed, cwd=self.workdir), 0,
                               stdout=text_mode(STRING_RESULTS + PROMPT + shown))

    # In Windows text mode a typed CR LF is one line break; elsewhere the CR
    # is a byte of the line like any other.
    @essential
    def test_crlf_line(self):
        cases = [(b"Hello\r\n", b"Hello\nHeill\n" if ON_WINDOWS else b"Hello\r\nHeill\r\n"),
                 (b"Hi\r\n", b"Hi\nHiill\n" if ON_WINDOWS else b"Hi\r\nHiill\n")]
        for typed, shown in cases:
            with self.subTest(typed=typed):
                self.assertRun(run(typed, cwd=self.workdir), 0,
                               stdout=text_mode(STRING_RESULTS + PROMPT + shown))

    # Output that cannot be written is a failure, said in one line.
    def test_full_device_is_a_write_error(self):
        self.assertRun(run(b"Hello\n", cwd=self.workdir, stdout_path="/dev/full"), 1,
                       stderr=b"string_demo: write error: No space left on device\n")


    # Standard input that cannot be read is a failure, unlike its end: the
    # output is that of an empty line, then one line with the system's
    # reason. A write error that comes with it names its own cause.
    @needs("closed descriptors", "reading a directory")
    @unittest.skipIf(ON_WINDOWS, "a closed descriptor and a directory as input are POSIX mechanisms")
    def test_read_error(self):
        empty_line = text_mode(STRING_RESULTS + PROMPT + b"\n\n")
        close_stdin = lambda: os.close(0)  # noqa: E731
        self.assertRun(run(cwd=self.workdir, before_start=close_stdin), 1, stdout=empty_line,
                       stderr=b"string_demo: read error: Bad file descriptor\n")
        directory = os.open("/", os.O_RDONLY)
        try:
            self.assertRun(run(directory, cwd=self.workdir), 1, stdout=empty_line,
                           stderr=b"string_demo: read error: Is a directory\n")
        finally:
            os.close(directory)
        self.assertRun(run(cwd=self.workdir, before_start=close_stdin, stdout_path="/dev/full"), 1,
                       stderr=b"string_demo: write error: No space left on device\n"
                              b"string_demo: read error: Bad file descriptor\n")
        with open(os.devnull, "rb") as nothing:  # the end of input is no error
            self.assertRun(run(nothing, cwd=self.workdir), 0, stdout=empty_line)


if __name__ == "__main__":
    unittest.main()
