"""Runs DOS programs in a headless DOSBox 0.74 and collects what they left.

Each run gets its own temporary folder, mounted as C: with the programs
copied into it, its own generated configuration and HOME, and a far end on
the serial port if the case needs one. The autoexec runs the given command
lines, records the errorlevel of the program under test with an
`if errorlevel N` chain (DOSBox's own exit code is always 0) and exits.

At most TOLLSPOT_DOSBOX_SLOTS (default 3) DOSBox instances run at once on
this machine, whoever starts them: each run holds one of a few lock files.
DOSBox emulates a fixed number of cycles per millisecond, so what the
programs see of time does not depend on this machine's speed.
"""
import fcntl
import os
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

from scratch import ScratchFolder

DOSBOX = shutil.which("dosbox") or "/usr/bin/dosbox"
# A hang guard only: no case comes near it.
RUN_TIMEOUT = 90
ERRORLEVELS = (255, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)


def program(name):
    """The path of a built DOS program: TOLLSPOT.COM in TOLLSPOT_DOS_BIN
    (build/dos), the test helpers in TOLLSPOT_DOS_TOOLS (build/dos/dos)."""
    for variable in ("TOLLSPOT_DOS_BIN", "TOLLSPOT_DOS_TOOLS"):
        folder = os.environ.get(variable)
        if folder and os.path.exists(os.path.join(folder, name)):
            return os.path.join(folder, name)
    raise AssertionError(f"{name} not found: set TOLLSPOT_DOS_BIN and TOLLSPOT_DOS_TOOLS "
                         "to the folders of the built .COM files")


def errorlevel_chain(file_name="EL.TXT"):
    """Autoexec lines that append each level the last program reached,
    highest first: the file's first line is its errorlevel (10 means 10 to
    254). Never use '>' here: it truncates even when the test is false."""
    return [f"if errorlevel {n} echo {n}>>{file_name}" for n in ERRORLEVELS]


@dataclass
class RunResult:
    folder: str
    files: dict = field(default_factory=dict)  # upper-case name -> bytes
    dosbox_log: str = ""

    def file(self, name):
        return self.files.get(name.upper())

    def errorlevel(self, file_name="EL.TXT"):
        data = self.file(file_name)
        if not data:
            return None
        return int(data.split()[0])

    def check(self, file_name="CHK.TXT"):
        """The checker's report as a dict: item -> rest of its line."""
        data = self.file(file_name)
        if data is None:
            return None
        report = {}
        for line in data.decode("latin-1").splitlines():
            name, _, rest = line.partition(" ")
            report[name] = rest
        return report


class _Slot:
    """One of the few DOSBox slots of this machine, held through a lock file."""

    def __init__(self):
        directory = os.environ.get("TOLLSPOT_DOSBOX_LOCKS") or os.path.join(
            tempfile.gettempdir(), "tollspot-dosbox-slots")
        os.makedirs(directory, exist_ok=True)
        self.paths = [os.path.join(directory, f"slot{i}")
                      for i in range(int(os.environ.get("TOLLSPOT_DOSBOX_SLOTS", "3")))]
        self.handle = None

    def __enter__(self):
        while True:
            for path in self.paths:
                handle = open(path, "a")
                try:
                    fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except BlockingIOError:
                    handle.close()
                    continue
                self.handle = handle
                return self
            time.sleep(0.1)

    def __exit__(self, *exc):
        fcntl.flock(self.handle, fcntl.LOCK_UN)
        self.handle.close()


# The emulated processor's speed, in instructions a millisecond. Fixed, so
# that a run repeats to the tick; about a 386SX-20.
CYCLES = 3000


def _config(serial1, serial2, autoexec, cycles=CYCLES):
    lines = [
        "[sdl]", "fullscreen=false", "output=surface", "autolock=false",
        "[dosbox]", "machine=svga_s3", "memsize=16",
        "[render]", "frameskip=0",
        "[cpu]", "core=normal", "cputype=386", f"cycles=fixed {cycles}",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
        "[sblaster]", "sbtype=none",
        "[gus]", "gus=false",
        "[midi]", "mpu401=none",
        "[joystick]", "joysticktype=none",
        "[serial]", f"serial1={serial1}", f"serial2={serial2}",
        "serial3=disabled", "serial4=disabled",
        "[dos]", "xms=true", "ems=false", "umb=false", "keyboardlayout=none",
        "[ipx]", "ipx=false",
        "[autoexec]",
    ]
    return "\n".join(lines + autoexec) + "\n"


def run_dosbox(programs, commands, serial1="dummy", serial2="dummy", far_end=None,
               far_end_port=1, files=None, keep_folder=False, cycles=CYCLES):
    """Runs `commands` (autoexec lines after `C:`) with `programs` (paths of
    .COM files) and `files` (name -> bytes) on drive C:. `far_end`, when
    given, is started before DOSBox and stopped after it, and its
    `serial_setting()` is the setting of COM`far_end_port`. `cycles` is
    DOSBox's fixed speed (`cycles=fixed N`). Returns the
    RunResult with every file left on C:."""
    scratch = ScratchFolder("tollspot-dos-", keep=keep_folder)
    folder = scratch.path
    drive = os.path.join(folder, "c")
    home = os.path.join(folder, "home")
    os.makedirs(drive)
    os.makedirs(home)
    for program in programs:
        shutil.copy(program, os.path.join(drive, os.path.basename(program).upper()))
    for name, data in (files or {}).items():
        with open(os.path.join(drive, name.upper()), "wb") as f:
            f.write(data)
    result = RunResult(folder=folder)
    try:
        with _Slot():
            if far_end is not None:
                far_end.start()
                if far_end_port == 1:
                    serial1 = far_end.serial_setting()
                else:
                    serial2 = far_end.serial_setting()
            conf = os.path.join(folder, "dosbox.conf")
            with open(conf, "w") as f:
                f.write(_config(serial1, serial2,
                                [f'mount c "{drive}"', "c:"] + list(commands) + ["exit"],
                                cycles))
            env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy",
                       SDL_AUDIODRIVER="dummy")
            log_path = os.path.join(folder, "dosbox.log")
            with open(log_path, "wb") as log:
                process = subprocess.Popen([DOSBOX, "-conf", conf, "-noconsole"],
                                           env=env, stdout=log, stderr=subprocess.STDOUT,
                                           stdin=subprocess.DEVNULL, cwd=folder)
                try:
                    process.wait(timeout=RUN_TIMEOUT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    scratch.keep = True  # for a look at what the run left
                    raise AssertionError(f"DOSBox did not finish within {RUN_TIMEOUT} s "
                                         f"(files in {folder})")
                finally:
                    if far_end is not None:
                        far_end.stop()
            with open(log_path, "rb") as log:
                result.dosbox_log = log.read().decode("latin-1")
        for name in os.listdir(drive):
            with open(os.path.join(drive, name), "rb") as f:
                result.files[name.upper()] = f.read()
    finally:
        scratch.remove()
    return result
