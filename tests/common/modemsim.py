"""modemsim, the project's modem simulator, as a process of the test.

Its first line on standard output says where it is, "PTY /dev/pts/N" or
"LISTEN port" (with --tcp-listen 0 the kernel chose the port): the test
reads that line and knows it is ready, no polling of the port. Its path
is MODEMSIM_BIN, by default the host build's."""

import os
import subprocess

from polling import HANG_GUARD, Stream, expect, poll_until
from scratch import ScratchFolder

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MODEMSIM = os.environ.get("MODEMSIM_BIN") or os.path.join(
    ROOT, "build", "host", "tools", "modemsim", "modemsim")


def end_process(proc):
    """SIGTERM, and SIGKILL if that is not enough; returns its status."""
    if proc.poll() is None:
        proc.terminate()
    try:
        proc.wait(timeout=HANG_GUARD)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return proc.returncode


class ModemSim:
    """modemsim started with `args` (its own options: --pty, --tcp-listen
    0, ...). `kind` and `where` are its first line's words; `device` the
    pty's path (None over TCP) and `port` the TCP port (None on a pty).
    Its event log goes to log_path, by default into a scratch folder of
    its own that goes when the with-block ends."""

    def __init__(self, *args, program=MODEMSIM, log_path=None):
        if not os.access(program, os.X_OK):
            raise AssertionError(f"modemsim is not built at {program}: build the host "
                                 "preset first (cmake --build --preset host)")
        self.folder = None if log_path else ScratchFolder("modemsim-")
        self.log_path = log_path or os.path.join(self.folder.path, "modemsim.log")
        self.proc = subprocess.Popen([program, *args, "--log", self.log_path],
                                     stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        output = Stream(self.proc.stdout.fileno())
        errors = Stream(self.proc.stderr.fileno())
        poll_until(lambda: b"\n" in output.data, [output, errors])
        first = bytes(output.data).partition(b"\n")[0].decode().split()
        if len(first) != 2:
            errors.pump()
            self.__exit__()
            raise AssertionError("modemsim did not start: %r %r" % (first, bytes(errors.data)))
        self.kind, self.where = first
        self.device = self.where if self.kind == "PTY" else None
        self.port = int(self.where) if self.kind == "LISTEN" else None

    def log(self):
        try:
            with open(self.log_path, encoding="latin-1") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_log(self, needle):
        expect(lambda: needle in self.log(),
               lambda: "modemsim never logged %r:\n%s" % (needle, self.log()))

    def stop(self):
        """Ends it (if it has not ended by itself); returns its status."""
        self.proc.stdout.close()
        self.proc.stderr.close()
        return end_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        if self.folder is not None:
            self.folder.remove()
