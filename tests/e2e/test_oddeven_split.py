"""End-to-end tests of oddeven_split: both files byte for byte, the exit status
and the one line on stderr, each case in a fresh working directory."""

import itertools
import os
import random
import re
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

from harness import (FAIL_READ_LIBRARY, ON_WINDOWS, PROGRAM, RUN_PREFIX, SANITIZED, SWAP_LINK_LIBRARY,
                     TIMEOUT_SECONDS, ProgramTest, Run, essential, needs, run)

ERR = b"oddeven_split: "

# Windows refuses to open a directory at all; Linux opens one for reading and
# fails at the first read, and refuses it for writing.
DIRECTORY_ERROR = b"Permission denied" if ON_WINDOWS else b"Is a directory"

# input.txt, then what odd.dat and even.dat must hold, the exit status and the
# whole of stderr.
CASES = [
    (b"1 2 3 4 5", b"1 3 5 ", b"2 4 ", 0, b""),
    (b"0 -7 -8 -1", b"-7 -1 ", b"0 -8 ", 0, b""),              # parity of negatives
    (b"2147483647 -2147483648", b"2147483647 ", b"-2147483648 ", 0, b""),
    (b"7 2147483648 9", b"7 ", b"", 1, ERR + b"input.txt:1:3: integer out of range\n"),
    (b"-2147483649", b"", b"", 1, ERR + b"input.txt:1:1: integer out of range\n"),
    (b"3 x 4", b"3 ", b"", 1, ERR + b"input.txt:1:3: not an integer\n"),
    (b"12abc 7", b"", b"12 ", 1, ERR + b"input.txt:1:3: not an integer\n"),
    (b"3.5", b"3 ", b"", 1, ERR + b"input.txt:1:2: not an integer\n"),
    (b"1,000", b"1 ", b"", 1, ERR + b"input.txt:1:2: not an integer\n"),
    (b"5-3 1+2", b"5 -3 1 ", b"2 ", 0, b""),                   # a sign starts a number
    (b"4 - 5", b"", b"4 ", 1, ERR + b"input.txt:1:3: not an integer\n"),
    (b"--5", b"", b"", 1, ERR + b"input.txt:1:1: not an integer\n"),
    (b"+-5", b"", b"", 1, ERR + b"input.txt:1:1: not an integer\n"),
    (b"6 -", b"", b"6 ", 1, ERR + b"input.txt:1:3: not an integer\n"),
    (b"-0 +6 010 08 007", b"7 ", b"0 6 10 8 ", 0, b""),        # decimal, no plus written
    (b"0x10", b"", b"0 ", 1, ERR + b"input.txt:1:2: not an integer\n"),
    (b"1\r\n2\r\n\t3 \x0b4\x0c5\r", b"1 3 5 ", b"2 4 ", 0, b""),
    (b"10\n20\n  30 y", b"", b"10 20 30 ", 1, ERR + b"input.txt:3:6: not an integer\n"),
    (b"\xef\xbb\xbf1 2", b"", b"", 1, ERR + b"input.txt:1:1: not an integer\n"),
    (b"8", b"", b"8 ", 0, b""),                                # ends right after its digit
    (b"", b"", b"", 0, b""),
    (b" \n\n ", b"", b"", 0, b""),
]


# The kernel that the whole module runs with, when the test runner names one.
KERNEL = os.environ.get("ODDEVEN_SPLIT_KERNEL", "")


# The input that the repository gives as an example.
EXAMPLE_INPUT = Path(__file__).resolve().parents[2] / "oddeven_split" / "example" / "input.txt"

# Whether the program is a 64-bit x86 ELF executable (e_machine 62, EM_X86_64).
with open(PROGRAM, "rb") as program_file:
    HEADER = program_file.read(20)
NATIVE_X86_64 = HEADER[:5] == b"\x7fELF\x02" and int.from_bytes(HEADER[18:20], "little") == 62


# Numbers whose text is over 8 MiB: an input this large is split with a
# second thread that empties the outputs and then writes them
# (write_behind.hpp), which the tests that use it reach too.
LARGE_NUMBERS = range(-700000, 700000)


def large_text_and_outputs():
    """The text of LARGE_NUMBERS, one space after each, and the odd.dat and even.dat it makes."""
    text = b" ".join(b"%d" % n for n in LARGE_NUMBERS) + b" "
    assert len(text) >= 8 << 20
    return (text, b"".join(b"%d " % n for n in LARGE_NUMBERS if n % 2),
            b"".join(b"%d " % n for n in LARGE_NUMBERS if n % 2 == 0))


def setUpModule():
    """Skips the module, naming the reason, where this processor cannot run KERNEL."""
    if KERNEL:
        with tempfile.TemporaryDirectory(prefix="e2e-") as empty:
            done = run(cwd=Path(empty))
        if done.status == 2 and b"cannot run" in done.stderr:
            raise unittest.SkipTest(done.stderr.decode().strip())


class SplitTest(ProgramTest):
    def write(self, name, data):
        (self.workdir / name).write_bytes(data)

    def read(self, name):
        return (self.workdir / name).read_bytes()

    def assertOutputs(self, odd, even):
        self.assertEqual(self.read("odd.dat"), odd)
        self.assertEqual(self.read("even.dat"), even)


# The cases whose bytes the scanning kernel reads: the table of inputs, line
# ends, and a large input across many chunk borders. Each kernel of the build
# runs this class once more (e2e.oddeven_split.kernel.NAME); the files, the
# links, the faults and the limits below do not depend on the kernel, whose
# every function the unit tests and the fuzzer compare with >> already.
class ThroughTheKernel(SplitTest):
    # Every case starts with stale outputs, which must be emptied, never appended to.
    def test_cases(self):
        for text, odd, even, status, stderr in CASES:
            with self.subTest(input=text):
                self.write("input.txt", text)
                self.write("odd.dat", b"stale odd ")
                self.write("even.dat", b"stale even ")
                self.assertRun(run(cwd=self.workdir), status, stdout=b"", stderr=stderr)
                self.assertOutputs(odd, even)

    # Line ends of either kind; the column of a rejected text counts bytes from
    # the start of its line, whatever ended the line before.
    @essential
    def test_crlf_input(self):
        self.write("input.txt", b"10\r\n-21\r\n  30 y\r\n")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"input.txt:3:6: not an integer\n")
        self.assertOutputs(b"-21 ", b"10 30 ")

    # Ctrl-Z (byte 0x1A) ends text-mode input on Windows; elsewhere it is a
    # byte where no number begins.
    @essential
    def test_ctrl_z(self):
        self.write("input.txt", b"1 2\x1a3 4")
        if ON_WINDOWS:
            self.assertRun(run(cwd=self.workdir), 0, stdout=b"")
        else:
            self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                           stderr=ERR + b"input.txt:1:4: not an integer\n")
        self.assertOutputs(b"1 ", b"2 ")

    # Numbers split across the program's read blocks, on a larger input than
    # the cases above, arrive whole and in order; text where no number
    # begins, after dozens of chunk borders, is placed by the line feeds
    # counted in every chunk before it.
    def test_large_input(self):
        values = [(i * 2654435761) % 4294967296 - 2147483648 for i in range(200000)]
        separators = [b" ", b"\n", b"\t", b"  ", b"\r\n"]
        text = b"".join(str(v).encode() + separators[i % 5] for i, v in enumerate(values))
        odd = b"".join(str(v).encode() + b" " for v in values if v % 2)
        even = b"".join(str(v).encode() + b" " for v in values if v % 2 == 0)
        self.write("input.txt", text)
        self.assertRun(run(cwd=self.workdir), 0, stdout=b"")
        self.assertOutputs(odd, even)
        # 200000 values, two in five followed by a line break: 80000 lines
        # end before the last line, which holds the last value and then "7x".
        self.assertEqual(text.count(b"\n"), 80000)
        last_line = text[text.rindex(b"\n") + 1:] + b"7x"
        self.write("input.txt", text + b"7x")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"input.txt:80001:%d: not an integer\n" % len(last_line))
        self.assertOutputs(odd + b"7 ", even)



class OddEvenSplit(SplitTest):
    # A missing input is reported, and both outputs are still created empty.
    @essential
    def test_missing_input(self):
        self.write("odd.dat", b"stale")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"input.txt: No such file or directory\n")
        self.assertOutputs(b"", b"")

    # A directory as input is reported, at its opening or at its first read.
    @needs("reading a directory")
    def test_directory_as_input(self):
        (self.workdir / "input.txt").mkdir()
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"input.txt: " + DIRECTORY_ERROR + b"\n")
        self.assertOutputs(b"", b"")

    # An output that cannot be opened loses nothing of the other one.
    def test_output_that_cannot_be_opened(self):
        self.write("input.txt", b"1 2 3 4")
        (self.workdir / "odd.dat").mkdir()
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"odd.dat: " + DIRECTORY_ERROR + b"\n")
        self.assertEqual(self.read("even.dat"), b"2 4 ")

    # A full device fails at the write or the close; the other file is complete.
    @needs("links outside the working directory")
    @unittest.skipIf(ON_WINDOWS, "/dev/full is a Linux device")
    def test_output_on_full_device(self):
        numbers = b" ".join(str(i).encode() for i in range(100000))
        self.write("input.txt", numbers)
        os.symlink("/dev/full", self.workdir / "even.dat")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"even.dat: No space left on device\n")
        self.assertEqual(self.read("odd.dat"),
                         b"".join(str(i).encode() + b" " for i in range(1, 100000, 2)))

    # Also when the whole of its text is smaller than one write block.
    @needs("links outside the working directory")
    @unittest.skipIf(ON_WINDOWS, "/dev/full is a Linux device")
    def test_small_output_on_full_device(self):
        self.write("input.txt", b"1 2")
        os.symlink("/dev/full", self.workdir / "odd.dat")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"odd.dat: No space left on device\n")
        self.assertEqual(self.read("even.dat"), b"2 ")

    # A run stopped part-way over old outputs twice as long as the new ones,
    # or large enough (5 MiB each) to be emptied at once on two threads, by a
    # signal it cannot catch (SIGKILL: the OOM killer, `timeout -k`) or by one
    # that ends it by default (SIGTERM, SIGINT): it ends as the signal says,
    # and each output holds the start of what the run would have written and
    # not one byte of its old contents, since both outputs are emptied before
    # either is written.
    @unittest.skipIf(ON_WINDOWS or RUN_PREFIX or PROGRAM.endswith(".wasm"),
                     "the signals are POSIX ones, sent to the program itself, not to an emulator")
    def test_stopped_part_way_over_old_outputs(self):
        numbers = range(-200000, 200000)
        text = b" ".join(b"%d" % n for n in numbers) + b" "
        odd = b"".join(b"%d " % n for n in numbers if n % 2)
        even = b"".join(b"%d " % n for n in numbers if n % 2 == 0)
        cases = [(signal_number, old_size) for signal_number in (signal.SIGKILL, signal.SIGTERM, signal.SIGINT)
                 for old_size in (None, 5 << 20)]
        for signal_number, old_size in cases:
            with self.subTest(signal=signal_number.name, old_size=old_size):
                for name in ("input.txt", "odd.dat", "even.dat"):
                    (self.workdir / name).unlink(missing_ok=True)
                self.write("odd.dat", b"x" * (old_size or 2 * len(odd)))
                self.write("even.dat", b"x" * (old_size or 2 * len(even)))
                os.mkfifo(self.workdir / "input.txt")
                process = subprocess.Popen([PROGRAM], cwd=self.workdir, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                with open(self.workdir / "input.txt", "wb", buffering=0) as feed:
                    feed.write(text[:len(text) // 2])
                    # Once both outputs have begun with their new bytes, the
                    # program waits for more input, and gets the signal.
                    for _ in range(int(TIMEOUT_SECONDS * 100)):
                        if (self.read("odd.dat")[:100] == odd[:100]
                                and self.read("even.dat")[:100] == even[:100]):
                            break
                        threading.Event().wait(0.01)
                    # The input's size cannot be told, so a second thread
                    # writes; the signal stops it as well. (A sanitizer may
                    # run a thread of its own.)
                    if os.path.isdir(f"/proc/{process.pid}/task") and not SANITIZED:
                        self.assertEqual(len(os.listdir(f"/proc/{process.pid}/task")), 2)
                    process.send_signal(signal_number)
                    process.wait(timeout=TIMEOUT_SECONDS)
                stdout, stderr = process.communicate(timeout=TIMEOUT_SECONDS)
                self.assertEqual((stdout, stderr), (b"", b""))
                self.assertEqual(process.returncode, -signal_number)
                for name, whole in (("odd.dat", odd), ("even.dat", even)):
                    written = self.read(name)
                    self.assertGreaterEqual(len(written), 100, name)
                    old = written.find(b"x")
                    self.assertEqual(old, -1, f"{name}: old bytes from byte {old} of {len(written)}")
                    self.assertTrue(whole.startswith(written), f"{name}: {written[-40:]!r}")

    # Killed (SIGKILL) at a random point of its input, a named pipe fed 64 KiB
    # at a time, over old outputs of 5 MiB, which the writer thread empties at
    # once while the program reads its first chunks: each output is either
    # untouched (the kill came before its emptying) or holds the start of its
    # new numbers and not one old byte, whatever the writer had queued.
    @unittest.skipIf(ON_WINDOWS or RUN_PREFIX or PROGRAM.endswith(".wasm"),
                     "the signals are POSIX ones, sent to the program itself, not to an emulator")
    def test_killed_at_random_points(self):
        numbers = range(-300000, 300000)
        text = b" ".join(b"%d" % n for n in numbers) + b" "
        new = {"odd.dat": b"".join(b"%d " % n for n in numbers if n % 2),
               "even.dat": b"".join(b"%d " % n for n in numbers if n % 2 == 0)}
        old = b"x" * (5 << 20)
        piece = 1 << 16
        pieces = (len(text) + piece - 1) // piece
        fifo = self.workdir / "input.txt"
        chooser = random.Random(37)
        begun = 0
        for attempt in range(20):
            kill_after = 0 if attempt == 0 else chooser.randrange(pieces)
            with self.subTest(attempt=attempt, kill_after_pieces=kill_after):
                fifo.unlink(missing_ok=True)
                for name in new:
                    self.write(name, old)
                os.mkfifo(fifo)
                process = subprocess.Popen([PROGRAM], cwd=self.workdir, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                fed = threading.Semaphore(0)

                def feed():
                    try:
                        with open(fifo, "wb", buffering=0) as pipe:
                            for at in range(0, len(text), piece):
                                pipe.write(text[at:at + piece])
                                fed.release()
                    except BrokenPipeError:
                        pass

                feeder = threading.Thread(target=feed)
                feeder.start()
                for _ in range(kill_after):
                    if not fed.acquire(timeout=TIMEOUT_SECONDS):
                        break
                process.kill()
                process.wait(timeout=TIMEOUT_SECONDS)
                # A program killed before it opened the pipe leaves the feeder
                # waiting for a reader: one that comes and leaves ends it.
                while feeder.is_alive():
                    os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
                    feeder.join(timeout=0.01)
                for name, whole in new.items():
                    written = self.read(name)
                    if written == old:
                        continue
                    self.assertEqual(written.find(b"x"), -1, name)
                    self.assertTrue(whole.startswith(written), f"{name}: {written[-40:]!r}")
                    begun += len(written) > 0
        self.assertGreater(begun, 0, "no kill came after the writes began")

    # A read error part-way through input.txt, on the real file path: every
    # number that the bytes before the error hold whole is written, as the
    # stream loop writes it; the one the error cuts off is dropped. The error
    # falls inside the first 64 KiB read, just past its end, and far in.
    @needs("LD_PRELOAD")
    @unittest.skipUnless(FAIL_READ_LIBRARY, "read() is replaced through LD_PRELOAD on Linux only")
    def test_read_error_part_way(self):
        values = [(i * 7919) % 1000003 - 500000 for i in range(60000)]
        text = b"".join(str(v).encode() + (b"\n" if i % 9 == 8 else b" ")
                        for i, v in enumerate(values))
        self.write("input.txt", text)
        for readable in (0, 1000, 65536 + 3, 300000):
            with self.subTest(readable=readable):
                before = text[:readable]
                words = before.split()
                if before and not before[-1:].isspace():
                    words = words[:-1]  # cut off by the error
                numbers = [int(w) for w in words]
                done = run(cwd=self.workdir, env={"LD_PRELOAD": FAIL_READ_LIBRARY,
                                                  "FAIL_READ_AFTER": str(readable)})
                self.assertRun(done, 1, stdout=b"", stderr=ERR + b"input.txt: Input/output error\n")
                self.assertOutputs(b"".join(b"%d " % n for n in numbers if n % 2),
                                   b"".join(b"%d " % n for n in numbers if n % 2 == 0))

    # A full disk for even.dat, with a read error or a stop before or after
    # its first block: each said in the order it happened, and odd.dat holds
    # everything before the point where the reading ended.
    @unittest.skipUnless(FAIL_READ_LIBRARY, "read() is replaced through LD_PRELOAD on Linux only")
    def test_write_error_with_read_error_or_stop(self):
        values = [(i * 7919) % 1000003 - 500000 for i in range(60000)]
        text = b"".join(b"%d " % v for v in values)
        full = ERR + b"even.dat: No space left on device\n"
        read_error = ERR + b"input.txt: Input/output error\n"
        stop = ERR + b"input.txt:1:%d: not an integer\n" % (len(text) + 1)
        large, _, _ = large_text_and_outputs()
        large_stop = ERR + b"input.txt:1:%d: not an integer\n" % (len(large) + 1)
        cases = [
            (text, 1000, read_error + full),  # even.dat's only block is written at the end
            (text, 400000, full + read_error),  # its first block is written before the error
            (text + b"x", None, full + stop),
            # The same with a second thread writing blocks of 256 KiB: a read
            # error before even.dat's first block is full, one after (the
            # failed write is said first, though the writer may meet it
            # after the read error), and a stop after all.
            (large, 100000, read_error + full),
            (large, 4 << 20, full + read_error),
            (large + b"x", None, full + large_stop),
        ]
        for data, readable, stderr in cases:
            with self.subTest(readable=readable, size=len(data)):
                for old in ("odd.dat", "even.dat"):
                    if os.path.lexists(self.workdir / old):
                        os.unlink(self.workdir / old)
                self.write("input.txt", data)
                os.symlink("/dev/full", self.workdir / "even.dat")
                env = {"LD_PRELOAD": FAIL_READ_LIBRARY}
                if readable is not None:
                    env["FAIL_READ_AFTER"] = str(readable)
                self.assertRun(run(cwd=self.workdir, env=env), 1, stdout=b"", stderr=stderr)
                before = data[:readable] if readable is not None else data
                words = before.split()
                if readable is not None and not before[-1:].isspace():
                    words = words[:-1]
                odd = [w for w in words if w != b"x" and int(w) % 2]
                self.assertEqual(self.read("odd.dat"), b"".join(w + b" " for w in odd))

    # With standard error, or all three standard streams, closed, the first
    # file opened must not take their place: the message about "x" must not
    # land in a data file. Files and status are those of a normal run.
    @needs("closed descriptors")
    @unittest.skipIf(ON_WINDOWS, "closing a descriptor before the start is a POSIX mechanism")
    def test_closed_standard_streams(self):
        for closed in ([2], [0, 1, 2]):
            with self.subTest(closed=closed):
                self.write("input.txt", b"3 x 4")
                done = run(cwd=self.workdir, before_start=lambda: [os.close(fd) for fd in closed])
                self.assertEqual(done.status, 1)
                self.assertOutputs(b"3 ", b"")

    # Standard error sent into an output (`2> odd.dat`, `2>> even.dat`,
    # `> odd.dat 2>&1`) is refused before either output is emptied or
    # written, status 1: the one line that says so lands in that file, after
    # whatever the shell left there (nothing after `>`, the old bytes after
    # `>>`), and the other files keep theirs.
    @needs("closed descriptors")
    @unittest.skipIf(ON_WINDOWS, "the descriptors are arranged before the start through POSIX calls")
    def test_standard_error_that_is_an_output(self):
        old = {"input.txt": b"1 2 3 x", "odd.dat": b"old odd ", "even.dat": b"old even "}
        cases = [("odd.dat", os.O_TRUNC, False), ("even.dat", os.O_APPEND, False), ("odd.dat", os.O_TRUNC, True)]
        for name, mode, also_stdout in cases:
            with self.subTest(stderr=name, append=mode == os.O_APPEND, also_stdout=also_stdout):
                for each, data in old.items():
                    self.write(each, data)

                def redirect(path=self.workdir / name, mode=mode, also_stdout=also_stdout):
                    fd = os.open(path, os.O_WRONLY | mode)
                    os.dup2(fd, 2)
                    if also_stdout:
                        os.dup2(fd, 1)
                    os.close(fd)

                self.assertRun(run(cwd=self.workdir, before_start=redirect), 1, stdout=b"", stderr=b"")
                expected = dict(old)
                expected[name] = ((old[name] if mode == os.O_APPEND else b"")
                                  + ERR + name.encode() + b": is the same file as standard error\n")
                for each, data in expected.items():
                    self.assertEqual(self.read(each), data, each)

    # An output that is the input, or the other output, under another name:
    # said in one line, and no file is emptied or changed (an empty file that
    # the run had to create, where two links lead to one that did not exist,
    # may remain). Each case lists its links, (name, target, "symlink" or
    # "link"), made after input.txt holds numbers and odd.dat, unless a link,
    # holds old text. The decision rests on the files as opened, so two names
    # that a case-insensitive file system takes for one file are one as well.
    def test_output_that_is_another_file(self):
        cases = [
            ([("odd.dat", "input.txt", "symlink")], b"odd.dat: is the same file as input.txt"),
            ([("even.dat", "input.txt", "link")], b"even.dat: is the same file as input.txt"),
            ([("even.dat", "odd.dat", "symlink")], b"even.dat: is the same file as odd.dat"),
        ]
        if not ON_WINDOWS:
            # Links to one file that does not exist yet, the same directory
            # spelled two ways, and a chain of links.
            cases += [
                ([("odd.dat", "x", "symlink"), ("even.dat", "x", "symlink")],
                 b"even.dat: is the same file as odd.dat"),
                ([("odd.dat", "sub/x", "symlink"), ("even.dat", "./sub/../sub/x", "symlink")],
                 b"even.dat: is the same file as odd.dat"),
                ([("step", "input.txt", "symlink"), ("even.dat", "step", "symlink")],
                 b"even.dat: is the same file as input.txt"),
            ]
        for links, message in cases:
            with self.subTest(links=links):
                self.fresh_directory()
                self.write("input.txt", b"1 2 3 4")
                if all(name != "odd.dat" for name, _, _ in links):
                    self.write("odd.dat", b"old odd ")
                self.make_links(links)
                before = self.snapshot()
                self.assertRun(run(cwd=self.workdir), 1, stdout=b"", stderr=ERR + message + b"\n")
                self.assertNothingDestroyed(before)

    # A pipe as input.txt that odd.dat links to: refused before the program
    # would hold a writer of its own input and wait for its end forever.
    @unittest.skipIf(ON_WINDOWS, "a named pipe is a POSIX file")
    def test_output_that_is_the_input_pipe(self):
        os.mkfifo(self.workdir / "input.txt")
        os.symlink("input.txt", self.workdir / "odd.dat")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"odd.dat: is the same file as input.txt\n")
        self.assertFalse((self.workdir / "even.dat").exists())

    # A named pipe as odd.dat whose reader leaves after a few bytes: the
    # program is not killed by SIGPIPE; the broken pipe is one line and
    # status 1, and even.dat, a plain file, still gets every one of its
    # numbers, as the textbook loop writes them. The odd numbers are far
    # more than a pipe holds, so writes go on after the reader has gone.
    # Also with an input large enough for a second thread to write.
    @unittest.skipIf(ON_WINDOWS, "a named pipe is a POSIX file")
    def test_output_pipe_whose_reader_leaves(self):
        for numbers in (range(-100000, 300000), LARGE_NUMBERS):
            with self.subTest(numbers=numbers):
                (self.workdir / "odd.dat").unlink(missing_ok=True)
                self.write("input.txt", b" ".join(b"%d" % n for n in numbers))
                os.mkfifo(self.workdir / "odd.dat")

                def read_a_little_and_leave():
                    with open(self.workdir / "odd.dat", "rb") as pipe:
                        pipe.read(10)

                reader = threading.Thread(target=read_a_little_and_leave)
                reader.start()
                done = run(cwd=self.workdir)
                reader.join()
                self.assertRun(done, 1, stdout=b"", stderr=ERR + b"odd.dat: Broken pipe\n")
                self.assertEqual(self.read("even.dat"), b"".join(b"%d " % n for n in numbers if n % 2 == 0))

    # On a small disk (a tmpfs mounted for the test) that the old outputs
    # nearly fill, a run whose outputs fit in the room of the old ones
    # succeeds: both are emptied before either is written. On one too small
    # for them, the full disk is said once for each output, and each holds
    # the start of its numbers. The input is large: a second thread empties
    # and writes.
    @unittest.skipIf(ON_WINDOWS or PROGRAM.endswith(".wasm"), "a tmpfs is mounted on Linux")
    def test_small_disk(self):
        text, odd, even = large_text_and_outputs()
        self.write("input.txt", text)
        needed = len(odd) + len(even)
        full = {ERR + b"odd.dat: No space left on device\n", ERR + b"even.dat: No space left on device\n"}
        for disk_size, old_size, fits in ((needed + (1 << 20), len(odd), True), (needed // 2, needed // 5, False)):
            with self.subTest(disk_size=disk_size, fits=fits):
                disk = self.workdir / f"disk{disk_size}"
                disk.mkdir()
                mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={disk_size}", "tmpfs", str(disk)],
                                         capture_output=True, check=False)
                if mounted.returncode != 0:
                    self.skipTest(f"no tmpfs can be mounted here: {mounted.stderr.decode().strip()}")
                self.addCleanup(subprocess.run, ["umount", str(disk)], check=False)
                os.symlink(self.workdir / "input.txt", disk / "input.txt")
                (disk / "odd.dat").write_bytes(b"x" * old_size)
                (disk / "even.dat").write_bytes(b"x" * old_size)
                done = run(cwd=disk)
                if fits:
                    self.assertRun(done, 0, stdout=b"")
                    self.assertEqual(((disk / "odd.dat").read_bytes(), (disk / "even.dat").read_bytes()), (odd, even))
                    continue
                self.assertEqual(done.status, 1)
                lines = done.stderr.splitlines(keepends=True)
                self.assertTrue(lines and set(lines) <= full and len(set(lines)) == len(lines), done.stderr)
                for name, whole in (("odd.dat", odd), ("even.dat", even)):
                    written = (disk / name).read_bytes()
                    self.assertTrue(whole.startswith(written), f"{name}: {written[-40:]!r}")

    # Two nodes for one block device are one file, as two links are: a loop
    # device (on a scratch file) as input.txt and a second node made for
    # the same device number as odd.dat. Refused, and the device's bytes
    # are untouched.
    @unittest.skipIf(ON_WINDOWS, "device nodes are POSIX files")
    @needs("links outside the working directory")
    def test_output_that_is_the_input_device_under_another_node(self):
        backing = self.workdir / "disk.img"
        backing.write_bytes(b"1 2 3 4 " + bytes(8192 - 8))
        try:
            device = subprocess.run(["losetup", "--find", "--show", str(backing)], capture_output=True,
                                    check=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError) as error:
            self.skipTest(f"no loop device can be set up here: {error}")
        self.addCleanup(subprocess.run, ["losetup", "--detach", device], check=False)
        try:
            os.mknod(self.workdir / "twin", 0o600 | stat.S_IFBLK, os.stat(device).st_rdev)
        except OSError as error:
            self.skipTest(f"no device node can be made here: {error}")
        os.symlink(device, self.workdir / "input.txt")
        os.symlink("twin", self.workdir / "odd.dat")
        before = Path(device).read_bytes()
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"odd.dat: is the same file as input.txt\n")
        self.assertEqual(Path(device).read_bytes(), before)
        self.assertFalse((self.workdir / "even.dat").exists())

    # ODDEVEN_SPLIT_KERNEL names the kernel that reads; a name that the
    # build does not have is refused before any file is touched, with the
    # kernels that this processor runs (the words always among them, last),
    # and status 2. The name is shown quoted in one line, every byte outside
    # printable ASCII escaped, so that neither a line feed nor a terminal's
    # escape sequence in it takes effect. Empty, it is as if unset: the
    # fastest kernel reads.
    def test_kernel_by_name(self):
        self.write("input.txt", b"1 2 3")
        names = [("bogus", rb"'bogus'"), ("SWAR", rb"'SWAR'"), ("swar ", rb"'swar '"),
                 ("avx", rb"'avx'"), ("words", rb"'words'"), ("sse2\n", rb"'sse2\n'"),
                 ("\x1b[2J\x1b[31mred", rb"'\x1b[2J\x1b[31mred'"), ("x'y\\z\t", rb"'x\'y\\z\t'")]
        if not ON_WINDOWS:  # where the environment is UTF-8 bytes, not the code page's
            names.append(("\u00e9", rb"'\xc3\xa9'"))
        for name, shown in names:
            with self.subTest(kernel=name):
                done = run(cwd=self.workdir, env={"ODDEVEN_SPLIT_KERNEL": name})
                self.assertEqual(done.status, 2)
                self.assertRegex(done.stderr, rb"^oddeven_split: ODDEVEN_SPLIT_KERNEL: no kernel named "
                                 + re.escape(shown) + rb"; it runs ([a-z0-9]+, )*swar\r?\n$")
                self.assertEqual(sorted(path.name for path in self.workdir.iterdir()), ["input.txt"])
        for name in ("swar", ""):
            with self.subTest(kernel=name):
                self.assertRun(run(cwd=self.workdir, env={"ODDEVEN_SPLIT_KERNEL": name}), 0, stdout=b"")
                self.assertOutputs(b"1 3 ", b"2 ")

    # The kernels are decided from cpuid itself, on whichever vendor's
    # processor: run under qemu's models of Hygon's Dhyana (a Zen server
    # processor, vendor HygonGenuine, on which GCC 12's __builtin_cpu_supports
    # reports nothing) and of AMD's EPYC (the same Zen features). qemu 7.2's
    # TCG gives both models SSE2, SSSE3, POPCNT, LZCNT, AVX with OSXSAVE (XCR0
    # is 7 in user mode: AVX saved, AVX-512 not), AVX2, BMI1 and BMI2, and no
    # AVX-512: so avx2 runs (not preferred there, as pdep and pext are
    # microcoded on families 17h and 18h: ssse3 reads by default). Without
    # xsave, cpuid still says AVX and AVX2 but not OSXSAVE, as under a system
    # that does not save the AVX registers: avx2 must not run. Each kernel
    # that a model runs, and the one chosen by default, splits the example
    # input and a longer one (numbers long and short across blocks) rightly.
    @unittest.skipIf(KERNEL, "names its kernels itself")
    @unittest.skipIf(RUN_PREFIX or SANITIZED or not NATIVE_X86_64, "for a native x86-64 build")
    @unittest.skipIf(shutil.which("qemu-x86_64") is None, "needs qemu-x86_64 (qemu-user) on PATH")
    def test_kernels_from_cpuid_under_emulated_processors(self):
        example = EXAMPLE_INPUT.read_bytes()
        numbers = [(-1) ** i * (i * 7919 ** (i % 4) % 2147483648) for i in range(700)] + [2147483647, -2147483648]
        inputs = [example, " \n\t".join(str(n) for n in numbers).encode()]
        models = [("Dhyana", "avx2, ssse3, sse2, swar"), ("EPYC", "avx2, ssse3, sse2, swar"),
                  ("EPYC,-xsave", "ssse3, sse2, swar")]
        for model, kernels in models:
            with self.subTest(model=model):
                done = self.run_emulated(model, "unknown")
                self.assertEqual(done.status, 2)
                self.assertRegex(done.stderr, rb"^oddeven_split: ODDEVEN_SPLIT_KERNEL: no kernel named "
                                 rb".*unknown.*; it runs " + kernels.encode() + rb"\n$")
                for kernel, text in itertools.product(kernels.split(", ") + [""], inputs):
                    with self.subTest(kernel=kernel, input=text[:20]):
                        self.write("input.txt", text)
                        self.assertRun(self.run_emulated(model, kernel), 0, stdout=b"")
                        values = [int(word) for word in text.split()]
                        self.assertOutputs("".join(f"{n} " for n in values if n % 2).encode(),
                                           "".join(f"{n} " for n in values if n % 2 == 0).encode())

    def run_emulated(self, model, kernel):
        """Runs the program under qemu-x86_64's processor `model`, reading
        with the kernel named `kernel`; its stderr without qemu's warnings
        about features that it does not emulate."""
        done = subprocess.run(["qemu-x86_64", "-cpu", model, "-E", f"ODDEVEN_SPLIT_KERNEL={kernel}", PROGRAM],
                              cwd=self.workdir, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT_SECONDS, check=False)
        stderr = b"".join(line for line in done.stderr.splitlines(keepends=True)
                          if not line.startswith(b"qemu-x86_64: warning: "))
        return Run(done.returncode, done.stdout, stderr)

    # Both outputs thrown away on /dev/null is no conflict: a device that
    # any number of writers share loses nothing of a file.
    @needs("links outside the working directory")
    @unittest.skipIf(ON_WINDOWS, "/dev/null is a POSIX device")
    def test_both_outputs_on_the_null_device(self):
        self.write("input.txt", b"1 2 3 4")
        for name in ("odd.dat", "even.dat"):
            os.symlink("/dev/null", self.workdir / name)
        self.assertRun(run(cwd=self.workdir), 0, stdout=b"")

    def fresh_directory(self):
        for old in self.workdir.iterdir():
            if old.is_dir() and not old.is_symlink():
                shutil.rmtree(old)
            else:
                old.unlink()
        (self.workdir / "sub").mkdir()

    def make_links(self, links):
        for name, target, kind in links:
            if kind == "symlink":
                os.symlink(target, self.workdir / name)
            else:
                os.link(self.workdir / target, self.workdir / name)

    def assertNothingDestroyed(self, before):
        """Every name of the `before` snapshot is as it was, and any new one is an empty file."""
        after = self.snapshot()
        for path, entry in after.items():
            self.assertEqual(entry, before.get(path, ("file", b"")), path)
        self.assertEqual(before.keys() - after.keys(), set())

    # A name that changes its meaning between the program's look at it and
    # its opening: a symbolic link through /proc/self/fd to a descriptor
    # that the program opens only later (the input is the first file it
    # opens, odd.dat the second). The files as opened decide: refused, and
    # nothing destroyed.
    @unittest.skipIf(ON_WINDOWS or RUN_PREFIX,
                     "/proc/self/fd is Linux's, and an emulator's descriptors are its own")
    def test_output_linked_to_a_descriptor(self):
        cases = [("odd.dat", "/proc/self/fd/3", b"odd.dat: is the same file as input.txt"),
                 ("even.dat", "/proc/self/fd/4", b"even.dat: is the same file as odd.dat")]
        for name, target, message in cases:
            with self.subTest(name=name, target=target):
                self.fresh_directory()
                self.write("input.txt", b"1 2 3 4 5")
                os.symlink(target, self.workdir / name)
                before = self.snapshot()
                self.assertRun(run(cwd=self.workdir), 1, stdout=b"", stderr=ERR + message + b"\n")
                self.assertNothingDestroyed(before)

    # Another user swaps a link in after the program has looked at the names
    # and before it opens the file: made certain by a library that renames a
    # fresh link over the name just before the program opens it.
    @unittest.skipUnless(SWAP_LINK_LIBRARY, "open() is replaced through LD_PRELOAD on Linux only")
    def test_link_swapped_before_opening(self):
        cases = [("odd.dat", "input.txt", b"odd.dat: is the same file as input.txt"),
                 ("even.dat", "input.txt", b"even.dat: is the same file as input.txt"),
                 ("even.dat", "odd.dat", b"even.dat: is the same file as odd.dat")]
        for name, target, message in cases:
            with self.subTest(name=name, target=target):
                self.fresh_directory()
                self.write("input.txt", b"1 2 3 4 5")
                self.write("odd.dat", b"old odd ")
                self.write("harmless.txt", b"harmless")
                if name != "odd.dat":
                    os.symlink("harmless.txt", self.workdir / name)
                else:
                    (self.workdir / "odd.dat").unlink()
                    os.symlink("harmless.txt", self.workdir / "odd.dat")
                before = self.snapshot()
                done = run(cwd=self.workdir, env={"LD_PRELOAD": SWAP_LINK_LIBRARY,
                                                  "SWAP_LINK_NAME": name, "SWAP_LINK_TARGET": target})
                self.assertRun(done, 1, stdout=b"", stderr=ERR + message + b"\n")
                self.assertEqual(os.readlink(self.workdir / name), target)  # the swap happened
                for path in ("input.txt", "harmless.txt"):
                    self.assertEqual(self.read(path), before[str(self.workdir / path)][1])
                if target == "odd.dat":
                    self.assertEqual(self.read("odd.dat"), b"old odd ")

    # A file size limit ends the output that reaches it with one line and
    # status 1, not a death by SIGXFSZ; the other output is complete, and
    # the cut one holds a prefix of its numbers.
    @unittest.skipIf(ON_WINDOWS, "a file size limit is a POSIX mechanism")
    @needs("RLIMIT_FSIZE")
    def test_file_size_limit(self):
        numbers = [2 * i + 1000001 if i % 10 else 2 * i for i in range(40000)]
        self.write("input.txt", b" ".join(b"%d" % n for n in numbers))
        odd = b"".join(b"%d " % n for n in numbers if n % 2)
        even = b"".join(b"%d " % n for n in numbers if n % 2 == 0)
        limit = 100 * 1024
        self.assertGreater(len(odd), limit)
        self.assertLess(len(even), limit)
        done = run(cwd=self.workdir,
                   before_start=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        self.assertRun(done, 1, stdout=b"", stderr=ERR + b"odd.dat: File too large\n")
        self.assertEqual(self.read("even.dat"), even)
        written = self.read("odd.dat")
        self.assertLessEqual(len(written), limit)
        self.assertEqual(written, odd[:len(written)])

    # An input over 2 GiB, also for a 32-bit build: it is opened and read,
    # and a link to it is seen as the same file, never taken for another
    # because its size does not fit a 32-bit stat. The file is sparse: a few
    # numbers, then 3 GiB of zero bytes, where no number begins.
    def test_input_over_2_gib(self):
        size = 3 << 30
        with open(self.workdir / "input.txt", "wb") as big:
            big.write(b"1 2 3 ")
            big.truncate(size)
        if os.stat(self.workdir / "input.txt").st_blocks * 512 > (1 << 20):
            self.skipTest("this file system cannot hold a sparse file")
        self.assertRun(run(cwd=self.workdir), 1, stdout=b"",
                       stderr=ERR + b"input.txt:1:7: not an integer\n")
        self.assertOutputs(b"1 3 ", b"2 ")
        cases = [("odd.dat", "link", b"odd.dat: is the same file as input.txt"),
                 ("even.dat", "symlink", b"even.dat: is the same file as input.txt")]
        for name, kind, message in cases:
            with self.subTest(name=name, kind=kind):
                for old in ("odd.dat", "even.dat"):
                    (self.workdir / old).unlink(missing_ok=True)
                self.make_links([(name, "input.txt", kind)])
                self.assertRun(run(cwd=self.workdir), 1, stdout=b"", stderr=ERR + message + b"\n")
                self.assertEqual(os.stat(self.workdir / "input.txt").st_size, size)
                with open(self.workdir / "input.txt", "rb") as big:
                    self.assertEqual(big.read(8), b"1 2 3 \0\0")

    def snapshot(self):
        """Every name below the working directory, with a file's bytes or a link's target."""
        entries = {}
        for path in sorted(self.workdir.rglob("*")):
            if path.is_symlink():
                entries[str(path)] = ("link", os.readlink(path))
            elif path.is_file():
                entries[str(path)] = ("file", path.read_bytes())
            else:
                entries[str(path)] = ("directory", None)
        return entries

    # Under every address-space limit from far too small to plenty, the
    # program either cannot start (the loader says so), or says it has no
    # memory and leaves the files alone, or does the whole job: it never ends
    # by a signal. The old outputs are large (5 MiB, mostly a hole), so that
    # the program would empty them on a thread of its own, which such a
    # limit may not leave room for: then it empties them one after the other.
    @needs("RLIMIT_AS")
    @unittest.skipIf(ON_WINDOWS or RUN_PREFIX or SANITIZED,
                     "an address-space limit applies to a native program alone")
    def test_tight_memory(self):
        self.write("input.txt", b"1 2 3 4 5")
        statuses = set()
        old_size = 5 << 20
        old_odd = b"old odd ".ljust(old_size, b"\0")
        old_even = b"old even ".ljust(old_size, b"\0")
        for limit_kib in range(1024, 24 * 1024, 16):
            for name, head in (("odd.dat", b"old odd "), ("even.dat", b"old even ")):
                with open(self.workdir / name, "wb") as old:
                    old.write(head)
                    old.truncate(old_size)
            limit = limit_kib * 1024
            done = run(cwd=self.workdir,
                       before_start=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
            statuses.add(done.status)
            with self.subTest(limit_kib=limit_kib, status=done.status, stderr=done.stderr):
                self.assertIn(done.status, (0, 1, 127))
                if done.status == 0:
                    self.assertEqual(done.stderr, b"")
                    self.assertOutputs(b"1 3 5 ", b"2 4 ")
                else:
                    if done.status == 1:
                        self.assertEqual(done.stderr, ERR + b"Cannot allocate memory\n")
                    self.assertOutputs(old_odd, old_even)
            if done.status == 0:
                break
        # The limits crossed the one below which the program's own memory is refused.
        self.assertEqual(statuses, {0, 1, 127})


if __name__ == "__main__":
    unittest.main()
