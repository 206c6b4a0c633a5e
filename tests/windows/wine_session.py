"""The Wine session of the Windows tests: one private prefix under the
build tree and one wineserver for the whole suite.

usage: wine_session.py start    makes the prefix if it is not there yet
                                (COM1 to COM17 mapped to links the cases
                                repoint), starts a detached server and
                                warms it up
       wine_session.py stop     ends the server

ctest runs these as the setup and clean-up of the fixture every Windows
case requires (tests/windows/CMakeLists.txt). Environment: TOLLSPOT_WINEPREFIX.
"""
import os
import subprocess
import sys

import wine_harness as wine

STAMP = "tollspot-prefix-ready"


def run_quietly(args, **kw):
    """A Wine command whose output nobody waits for: a process it starts
    (the server, its services) must not hold a pipe of ours."""
    return subprocess.run(args, env=wine.environment(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=wine.SETUP_TIMEOUT, **kw)


def make_prefix():
    prefix = wine.prefix()
    mapping = "COM1-COM%d -> %s\n" % (wine.DANGLING_PORT, wine.links_folder())
    try:
        with open(os.path.join(prefix, STAMP)) as f:
            if f.read() == mapping:
                return
    except FileNotFoundError:
        pass
    os.makedirs(prefix, exist_ok=True)
    os.makedirs(wine.links_folder(), exist_ok=True)
    run_quietly(["wineboot", "-i"], check=True)
    # A COM port of Wine is the device its registry value names; the value
    # is read at the server's start, the link it names at each open.
    for number in [*wine.COM_SLOTS, wine.DANGLING_PORT]:
        run_quietly(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", f"COM{number}",
                     "/t", "REG_SZ", "/d", wine.link_path(number), "/f"], check=True)
    stop()
    with open(os.path.join(prefix, STAMP), "w") as f:
        f.write(mapping)


def start():
    make_prefix()
    stop()
    # Persistent and in a session of its own, its output nowhere: it lives
    # until stop(), whatever test started it. It returns once the server
    # is ready (the server itself goes on in the background).
    run_quietly([wine.WINESERVER, "-p"], check=True, start_new_session=True)
    # The first program starts Wine's services (the device host among
    # them), which then stay with the server and inherit this run's
    # descriptors, not a test's.
    run_quietly(["wine", "cmd", "/c", "exit"], check=True)
    return 0


def stop():
    run_quietly([wine.WINESERVER, "-k"])
    run_quietly([wine.WINESERVER, "-w"])
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(start() if sys.argv[1] == "start" else stop())
