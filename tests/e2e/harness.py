"""Runs a built program the way a user would and captures everything it did.

The test runner passes the program through the environment:
  PROGRAM      path of the built program
  RUN_PREFIX   command line put in front of it (an emulator, valgrind), may be empty
  LINE_ENDING  "lf" or "crlf": what a written newline becomes on the target platform
  E2E_SCOPE    "essential" runs only the tests marked @essential: those about the
               platform (line endings, text mode, messages), for an emulator so slow
               to start a program that the whole suite would take an hour
  E2E_RUN_TIMEOUT  seconds one run of the program may take (default 120)
  PROGRAM_VERSION  the version the program must answer to --version
  FAIL_READ_LIBRARY  a library that makes read() of input.txt fail after
               FAIL_READ_AFTER bytes, for LD_PRELOAD (Linux builds only)
  SWAP_LINK_LIBRARY  a library that, for LD_PRELOAD, replaces the name
               SWAP_LINK_NAME by a symbolic link to SWAP_LINK_TARGET just before
               the program opens it (Linux builds only)
  TRIVIAL_PROGRAM  the least C++ program, built as the programs are
  SANITIZED    set when the program is built with the sanitizers
  MISSING_MECHANISMS  comma-separated mechanisms of a native run that the
               platform lacks (under a WASI runner: "closed descriptors",
               "LD_PRELOAD" and more); tests that need one are skipped
"""

import os
import shlex
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from typing import BinaryIO, Callable, Dict, NamedTuple, Optional, Sequence, Union

PROGRAM = os.environ["PROGRAM"]
RUN_PREFIX = shlex.split(os.environ.get("RUN_PREFIX", ""))
LINE_ENDING = os.environ.get("LINE_ENDING", "lf")
ON_WINDOWS = LINE_ENDING == "crlf"
ESSENTIAL_ONLY = os.environ.get("E2E_SCOPE", "all") == "essential"
GOLDEN = Path(__file__).resolve().parent.parent / "golden"
PROGRAM_NAME = (Path(PROGRAM).name.removesuffix(".exe").removesuffix(".wasm")
                .removesuffix("_unoptimised"))
PROGRAM_VERSION = os.environ.get("PROGRAM_VERSION", "")
FAIL_READ_LIBRARY = os.environ.get("FAIL_READ_LIBRARY", "")
SWAP_LINK_LIBRARY = os.environ.get("SWAP_LINK_LIBRARY", "")
TRIVIAL_PROGRAM = os.environ.get("TRIVIAL_PROGRAM", "")
SANITIZED = os.environ.get("SANITIZED", "") != ""
MISSING_MECHANISMS = {name.strip() for name in os.environ.get("MISSING_MECHANISMS", "").split(",")
                      if name.strip()}

# Nothing here takes long natively; wine, above all emulated, takes minutes.
TIMEOUT_SECONDS = float(os.environ.get("E2E_RUN_TIMEOUT", "120"))


class Run(NamedTuple):
    status: int
    stdout: bytes
    stderr: bytes


def text_mode(text: bytes) -> bytes:
    """What `text`, written in text mode, becomes on the target platform."""
    return text.replace(b"\n", b"\r\n") if ON_WINDOWS else text


def run(stdin: Union[bytes, BinaryIO, int] = b"", cwd: Optional[Path] = None,
        stdout_path: Optional[str] = None, args: Sequence[str] = (),
        env: Optional[Dict[str, str]] = None,
        before_start: Optional[Callable[[], None]] = None,
        program: Optional[str] = None) -> Run:
    """Runs the program in `cwd` with `args` and with `stdin` (bytes, an open
    file or a descriptor) as its standard input.

    Standard output goes to a pipe, or to the file at `stdout_path` (such as
    /dev/full) when given; then the captured stdout is empty. `env` adds to
    the environment of the program (of the emulated program, under an
    emulator), and `before_start` runs in the child just before the program
    starts (to close a descriptor or set a limit). `program` runs another
    program of the build in place of the one under test.
    """
    feed = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    prefix = list(RUN_PREFIX)
    environment = dict(os.environ)
    for name, value in (env or {}).items():
        if prefix and "qemu" in Path(prefix[0]).name:
            prefix += ["-E", f"{name}={value}"]  # for the guest, not for qemu itself
        else:
            environment[name] = value
    start = input_offset(stdin)
    for attempt in (1, 2):
        with open(stdout_path or os.devnull, "wb") as out_file:
            done = subprocess.run(prefix + [program or PROGRAM, *args], **feed,
                                  stdout=subprocess.PIPE if stdout_path is None else out_file,
                                  stderr=subprocess.PIPE, cwd=cwd, timeout=TIMEOUT_SECONDS,
                                  env=environment, preexec_fn=before_start, check=False)
        if attempt == 2 or not wine_faulted_first(done, stdout_path) or start is None or input_offset(stdin) != start:
            break
        sys.stderr.write(f"harness: wine faulted before the program wrote anything; run once more. It said: "
                         f"{done.stderr.decode(errors='replace').strip()!r}\n")
    return Run(done.returncode, done.stdout or b"", done.stderr)


def wine_faulted_first(done: subprocess.CompletedProcess, stdout_path: Optional[str]) -> bool:
    """Whether the only thing a run under wine did was wine's report of a
    fault. That happened once in a CI run, on a prefix a few seconds old: the
    program, given only an unknown argument, never wrote its message, and the
    same build did not fault in 18 runs of the whole suite after it (8 of
    them on a fresh prefix) nor in 160 more starts with that argument. Taken
    for wine's own, such a run is started once more where its input was not read, and
    said on standard error; a program that faults every time still fails."""
    return (bool(RUN_PREFIX) and Path(RUN_PREFIX[0]).name == "wine" and stdout_path is None
            and done.stdout == b"" and done.stderr.startswith(b"wine: Unhandled"))


def input_offset(stdin: Union[bytes, BinaryIO, int]) -> Optional[int]:
    """Where the run's standard input stands: 0 for bytes (given whole to each
    run), the offset of a file, or None where it cannot be told (a pipe)."""
    if isinstance(stdin, bytes):
        return 0
    try:
        return os.lseek(stdin if isinstance(stdin, int) else stdin.fileno(), 0, os.SEEK_CUR)
    except OSError:
        return None


def essential(test):
    """Marks a test that runs also when E2E_SCOPE is "essential"."""
    test.essential = True
    return test


def needs(*mechanisms: str):
    """Skips a test on a platform that lacks one of `mechanisms`, naming it."""
    missing = [name for name in mechanisms if name in MISSING_MECHANISMS]
    return unittest.skipIf(bool(missing), f"needs {' and '.join(missing)}, which this platform lacks")


class ProgramTest(unittest.TestCase):
    """A test case whose every test gets a fresh, empty working directory."""

    def setUp(self) -> None:
        if ESSENTIAL_ONLY and not getattr(getattr(self, self._testMethodName), "essential", False):
            self.skipTest("E2E_SCOPE is essential")
        scratch = tempfile.TemporaryDirectory(prefix="e2e-")
        self.addCleanup(scratch.cleanup)
        self.workdir = Path(scratch.name)

    def assertRun(self, actual: Run, status: int, stdout: Optional[bytes] = None,
                  stderr: bytes = b"") -> None:
        """Checks the exact exit status, the whole stderr (given with newline line
        ends) and, when given, the whole stdout."""
        self.assertEqual(actual.stderr, text_mode(stderr))
        self.assertEqual(actual.status, status)
        if stdout is not None:
            self.assertEqual(actual.stdout, stdout)
