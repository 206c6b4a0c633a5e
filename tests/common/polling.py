"""Waiting for something the test can see: bytes from a pipe, pty or
socket, or a state it can read (a file, a terminal's settings, a process).

Streams are read without blocking whenever select() says they have
something, so a wait ends as soon as the awaited bytes arrive; the
condition is also looked at again every 10 ms, for the states that have no
descriptor to watch. The deadline is a hang guard only, never a
measurement."""

import os
import select
import time

HANG_GUARD = 30.0  # seconds; far beyond any wait the programs make
STATE_RECHECK = 0.01  # seconds between two looks at a state
CHUNK = 65536


class Stream:
    """Collects what a pipe, a pty or a socket (a descriptor, or an object
    with fileno()) delivers, in `data`; `closed` once it has ended."""

    def __init__(self, source):
        self._fd = source if isinstance(source, int) else source.fileno()
        self.data = bytearray()
        self.closed = False

    def fileno(self):
        return self._fd

    def pump(self):
        """Takes in what has arrived, if anything; never waits."""
        if not select.select([self._fd], [], [], 0)[0]:
            return
        try:
            chunk = os.read(self._fd, CHUNK)
        except BlockingIOError:
            return
        except OSError:
            chunk = b""  # EIO: the other side of a pty hung up
        if chunk:
            self.received(chunk)
        else:
            self.closed = True

    def received(self, chunk):
        self.data += chunk

    def take(self):
        """What has come since the last take()."""
        data = bytes(self.data)
        self.data.clear()
        return data


def poll_until(condition, streams=(), timeout=HANG_GUARD):
    """Waits until condition() holds, reading `streams` meanwhile. Returns
    False if the deadline passed or every stream closed before it held."""
    deadline = time.monotonic() + timeout
    while not condition():
        open_streams = [stream for stream in streams if not stream.closed]
        remaining = deadline - time.monotonic()
        if remaining <= 0 or (streams and not open_streams):
            return condition()
        ready, _, _ = select.select(open_streams, [], [], min(remaining, STATE_RECHECK))
        for stream in ready:
            stream.pump()
    return True


def expect(condition, describe, streams=(), timeout=HANG_GUARD):
    """poll_until() that fails the test with describe()'s text."""
    if not poll_until(condition, streams, timeout):
        raise AssertionError(describe())
