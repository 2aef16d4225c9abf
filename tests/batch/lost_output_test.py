#!/usr/bin/env python3
"""dentaku-batch with output it cannot write or input it cannot read: each
run must end with exit code 1 (not by a signal) and one line on stderr
saying what was lost.

A Windows driver (a .exe, run under Wine) ends its line with "\r\n", as the
C runtime's text mode writes it, and gives the reason Windows reports, which
is not the POSIX one for a closed pipe or a directory (EINVAL): there the
line must say what was lost and give some reason.

Usage: lost_output_test.py [EMULATOR ARGS...] DENTAKU_BATCH
(a cross build runs the driver through its emulator)
"""
import os
import subprocess
import sys
import tempfile

# Enough commands that the output is flushed more than once on the way.
COMMANDS = b"state\n" * 20000


def run(command, stdin, stdout):
    # restore_signals (the default) gives the driver SIGPIPE at its default,
    # as a shell would: ignoring it is the driver's own business.
    return subprocess.run(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=60)


def closed_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def matches(stderr, expected, windows):
    if not windows:
        return stderr == expected + "\n"
    what = expected[:expected.rindex(": ") + 2]
    return (stderr.startswith(what) and stderr.endswith("\r\n")
            and len(stderr) > len(what) + 2 and stderr.count("\n") == 1)


def main(command):
    windows = command[-1].lower().endswith(".exe")
    failures = []
    with tempfile.TemporaryFile() as commands, tempfile.TemporaryDirectory() as directory:
        commands.write(COMMANDS)
        commands.flush()
        cases = [
            ("stdout /dev/full", lambda: commands.fileno(), lambda: os.open("/dev/full", os.O_WRONLY),
             "dentaku-batch: cannot write the output: No space left on device"),
            ("stdout a closed pipe", lambda: commands.fileno(), closed_pipe,
             "dentaku-batch: cannot write the output: Broken pipe"),
            ("stdin a directory", lambda: os.open(directory, os.O_RDONLY | os.O_DIRECTORY),
             lambda: os.open(os.devnull, os.O_WRONLY),
             "dentaku-batch: cannot read the input: Is a directory"),
        ]
        for name, open_stdin, open_stdout, expected in cases:
            commands.seek(0)
            stdin, stdout = open_stdin(), open_stdout()
            try:
                result = run(command, stdin, stdout)
            finally:
                if stdin != commands.fileno():
                    os.close(stdin)
                os.close(stdout)
            stderr = result.stderr.decode(errors="replace")
            if result.returncode != 1 or not matches(stderr, expected, windows):
                failures.append(f"{name}: exit code {result.returncode}, stderr {stderr!r}; "
                                f"want 1 and {expected!r}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
