"""Far ends of DOSBox's emulated serial port, as TCP peers of the test.

A far end has three methods: start() before DOSBox starts, serial_setting()
for the `serialN=` line of the DOSBox configuration, stop() after DOSBox
has ended. What it does on the line is a script: a function that gets the
connection and runs in a thread of its own.

NullmodemPeer: DOSBox's `nullmodem` port connects to us. Without
`transparent:1` the stream carries line-state escapes: DOSBox sends FF xx
when the program changes RTS (bit 0) or DTR (bit 1) (bit 2 is a break)
and FF FF for a data byte 0xFF; we send FF xx to set CTS (bit 0) and DSR
(bit 1) and FF FF for 0xFF.

ModemClient: DOSBox's own `modem` emulation listens; we connect as the
calling side once the program has raised DTR (before that the modem hangs
up at once) and read what it sends.

Modemsim: the project's modem simulator as the far end (the host build's;
the case fails when it is not built).
"""
import socket
import threading
import time

from modemsim import ModemSim
from polling import Stream, poll_until

ESCAPE = 0xFF
# Line-state bits of the escapes, as DOSBox's nullmodem uses them.
RTS = 0x01
DTR = 0x02
CTS = 0x01
DSR = 0x02


def free_tcp_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Connection(Stream):
    """One TCP connection to DOSBox's serial port, read while its user
    waits: data bytes go to `data`, line-state changes (escaped streams
    only) to `line_states`, both in arrival order."""

    def __init__(self, sock, escaped):
        super().__init__(sock)
        self.sock = sock
        self.escaped = escaped
        self.line_states = []
        self._pending_escape = False

    def received(self, chunk):
        if not self.escaped:
            self.data += chunk
            return
        for byte in chunk:
            if self._pending_escape:
                self._pending_escape = False
                if byte == ESCAPE:
                    self.data.append(byte)
                else:
                    self.line_states.append(byte)
            elif byte == ESCAPE:
                self._pending_escape = True
            else:
                self.data.append(byte)

    def wait_until(self, condition, timeout):
        """Waits until condition(self) holds or the connection closes;
        returns whether it holds."""
        return poll_until(lambda: condition(self), [self], timeout)

    def wait_for_lines(self, bits, timeout=30):
        """Waits for a line-state report with all of `bits` set (DTR, RTS)."""
        return self.wait_until(
            lambda c: any(s & bits == bits for s in c.line_states), timeout)

    def wait_for_data(self, text, timeout=30):
        return self.wait_until(lambda c: text in c.data, timeout)

    def wait_closed(self, timeout=30):
        return self.wait_until(lambda c: c.closed, timeout)

    def send(self, data):
        if self.escaped:
            data = bytes(data).replace(b"\xff", b"\xff\xff")
        self.sock.sendall(data)

    def set_lines(self, bits):
        """Sets CTS and DSR as seen by the program (nullmodem only)."""
        self.sock.sendall(bytes([ESCAPE, bits]))


class _ScriptThread:
    def __init__(self, script, connection):
        self.error = None
        self.thread = threading.Thread(target=self._run, args=(script, connection), daemon=True)
        self.thread.start()

    def _run(self, script, connection):
        try:
            script(connection)
        except Exception as error:  # reported by the test through stop()
            self.error = error


class NullmodemPeer:
    """Listens; DOSBox (`nullmodem server:127.0.0.1 port:N`) connects once
    when it starts."""

    def __init__(self, script, transparent=False):
        self.script = script
        self.transparent = transparent
        self.connection = None
        self._listener = None
        self._accepter = None
        self._script_thread = None

    def start(self):
        self._listener = socket.socket()
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self._accepter = threading.Thread(target=self._accept, daemon=True)
        self._accepter.start()

    def _accept(self):
        try:
            sock, _ = self._listener.accept()
        except OSError:
            return
        self.connection = Connection(sock, escaped=not self.transparent)
        self._script_thread = _ScriptThread(self.script, self.connection)

    def serial_setting(self):
        port = self._listener.getsockname()[1]
        extra = " transparent:1" if self.transparent else ""
        return f"nullmodem server:127.0.0.1 port:{port}{extra}"

    def stop(self):
        self._listener.close()
        self._accepter.join(5)
        if self._script_thread is not None:
            self._script_thread.thread.join(10)
            if not self._script_thread.thread.is_alive():
                # DOSBox has ended: take in what it sent after the script.
                self.connection.wait_closed(5)
        if self.connection is not None:
            self.connection.sock.close()
        if self._script_thread is not None and self._script_thread.error is not None:
            raise self._script_thread.error


class ModemClient:
    """Calls DOSBox's emulated modem (`modem listenport:N`) again and again
    until stopped. The modem hangs up at once while the program holds DTR
    low; while DTR is up it keeps the call and reports RING to the program.
    Each call is kept in `calls` as the bytes the modem sent us."""

    def __init__(self):
        self.port = None
        self.calls = []
        self._running = False
        self._caller = None

    def start(self):
        self.port = free_tcp_port()
        self._running = True
        self._caller = threading.Thread(target=self._call, daemon=True)
        self._caller.start()

    def _call(self):
        while self._running:
            try:
                sock = socket.create_connection(("127.0.0.1", self.port), timeout=1)
            except OSError:
                time.sleep(0.05)
                continue
            sock.settimeout(None)
            connection = Connection(sock, escaped=False)
            while self._running and not connection.wait_closed(0.2):
                pass
            sock.close()
            self.calls.append(bytes(connection.data))

    def serial_setting(self):
        return f"modem listenport:{self.port}"

    def stop(self):
        self._running = False
        self._caller.join(5)


class Modemsim:
    """The project's modem simulator as the far end: it listens and DOSBox's
    nullmodem connects to it. `options` are modemsim's own (for example
    ["--ring-when-dtr", "--first-ring", "0"]); its event log is kept in
    `log_text` after stop()."""

    def __init__(self, options, log_path):
        self.options = list(options)
        self.log_path = log_path
        self.modem = None
        self.log_text = ""

    def start(self):
        self.modem = ModemSim("--tcp-listen", "0", *self.options, log_path=self.log_path)

    def serial_setting(self):
        return f"nullmodem server:127.0.0.1 port:{self.modem.port}"

    def stop(self):
        self.modem.stop()
        self.log_text = self.modem.log()

    def line_states(self):
        """The DTR and RTS changes modemsim logged, as the bits of the
        nullmodem escapes."""
        states = []
        for line in self.log_text.splitlines():
            words = line.split()
            if len(words) == 4 and words[1] == "line" and words[2].startswith("DTR="):
                states.append((DTR if words[2] == "DTR=1" else 0) |
                              (RTS if words[3] == "RTS=1" else 0))
        return states
