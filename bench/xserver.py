"""Helpers for bench/startup and bench/errorbox: a private Xvfb, the
programs' paths, medians."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BIN = os.path.join(HERE, "..", "build", "bin")


def need(tool, package):
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is missing (Debian package {package}; scripts/install-deps test)")


class XServer:
    """A private Xvfb through scripts/own-display or, with use_display, the
    $DISPLAY in force."""

    def __init__(self, use_display):
        self.process = None
        if use_display:
            if not os.environ.get("DISPLAY"):
                sys.exit("--use-display given but DISPLAY is not set")
            self.display = os.environ["DISPLAY"]
            return
        need("Xvfb", "xvfb")
        # The one launcher of the tests and scripts/test, with its start lock:
        # it serves a shell that prints the display and waits for its input
        # to close.
        launcher = os.path.join(HERE, "..", "scripts", "own-display")
        self.process = subprocess.Popen(
            [launcher, "sh", "-c", 'printf "%s\\n" "$DISPLAY"; exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.display = self.process.stdout.readline().strip()
        if not self.display:
            sys.exit("Xvfb did not start")

    def env(self):
        env = dict(os.environ, DISPLAY=self.display)
        env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="dentaku-bench-xdg-"))
        return env

    def close(self):
        if self.process is not None:
            self.process.stdin.close()  # the launcher then ends its server
            self.process.wait()


def run_mapwait(bin_dir, env, mode, program, extra=(), program_args=()):
    """Runs dentaku-mapwait once; returns its key=value output as a dict."""
    command = [os.path.join(bin_dir, "dentaku-mapwait"), mode, *extra, "--", program, *program_args]
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{result.stderr}")
    return dict(item.split("=", 1) for item in result.stdout.split())


def median(values):
    return statistics.median(values)
