"""End-to-end tests of string_demo: the string results, then the typed line."""

import unittest

from harness import ON_WINDOWS, ProgramTest, essential, run, text_mode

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


if __name__ == "__main__":
    unittest.main()
