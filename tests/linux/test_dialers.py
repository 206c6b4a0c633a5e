"""Real dialers on a modemsim line, run as a machine with a modem runs
them: wvdial dials (and redials a busy line) and hands the line to pppd,
mgetty answers a ringing line with a login prompt and keeps off a line
that tollspot holds, efax probes the modem.

wvdial and mgetty write in system folders (wvdial adds its user to
/etc/ppp/pap-secrets and chap-secrets; mgetty keeps its log in
/var/log/mgetty and its lock in /var/lock). Each runs in a mount namespace
of its own in which those folders are folders of the test's, so nothing
of the system's changes, and runs beside each other or beside other
suites cannot meet."""

import contextlib
import os
import shutil
import signal
import stat
import subprocess
import unittest

from command_texts import PROMPT, SPACE_LINE
from harness import BANNER, ModemSim, Tollspot, end_process, lock_file_text
from polling import HANG_GUARD, Stream, expect
from scratch import scratch_folder

# Root gets a mount namespace as it is; anyone else through a user
# namespace in which they are root.
UNSHARE = ["unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])


def private_mounts_refused():
    """Why a mount namespace cannot be had here, or None."""
    if shutil.which("unshare") is None:
        return "unshare (util-linux) is not installed"
    probe = subprocess.run(UNSHARE + ["true"], capture_output=True, text=True, timeout=HANG_GUARD)
    if probe.returncode != 0:
        return "no mount namespace of our own: %s" % probe.stderr.strip()
    return None


def session_members(session):
    """The pids of the live processes in a session."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rpartition(")")[2].split()
        except OSError:
            continue  # ended meanwhile
        if fields[0] != "Z" and int(fields[3]) == session:
            members.append(int(entry))
    return members


def file_states(paths):
    """Each file's content and times, to see that it did not change."""
    states = {}
    for path in paths:
        try:
            with open(path, "rb") as f:
                states[path] = (os.stat(path).st_mtime_ns, f.read())
        except FileNotFoundError:
            states[path] = None
    return states


class Program:
    """A peer in a session of its own, its standard output and error in
    one pipe; `binds` maps a system folder to the test's folder that it
    sees in its place."""

    def __init__(self, args, binds=None):
        command = list(args)
        if binds:
            pairs = [path for system, own in binds.items() for path in (own, system)]
            mounts = " && ".join('mount --bind "$%d" "$%d"' % (n, n + 1) for n in range(1, len(pairs), 2))
            command = [*UNSHARE, "sh", "-c", '%s && shift %d && exec "$@"' % (mounts, len(pairs)),
                       "sh", *pairs, *args]
        self.name = os.path.basename(args[0])
        self.proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.output = Stream(self.proc.stdout)

    @property
    def text(self):
        return self.output.data.decode("latin-1")

    def finish(self):
        """Waits until it, and whatever it started, has ended; its status."""
        expect(lambda: self.output.closed,
               lambda: "%s never ended; it said:\n%s" % (self.name, self.text), [self.output])
        return self.proc.wait(timeout=HANG_GUARD)

    def stop(self):
        end_process(self.proc)
        for pid in session_members(self.proc.pid):  # what it left running
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        self.proc.stdout.close()


class DialerTest(unittest.TestCase):
    """A scratch folder for the peer's files, and the checks every run
    ends with: nothing of the peer's runs any more, and it left no lock."""

    peer = None  # the program the class drives

    def setUp(self):
        if shutil.which(self.peer) is None:
            self.skipTest("%s is not installed (scripts/install-deps.sh)" % self.peer)
        self.scratch = scratch_folder(self, "tollspot-%s-" % self.peer)
        self.lock_dir = self.folder("lock")

    def need_private_mounts(self):
        reason = private_mounts_refused()
        if reason:
            self.skipTest("%s writes in system folders and gets its own in a mount namespace; %s"
                          % (self.peer, reason))

    def folder(self, name):
        path = os.path.join(self.scratch, name)
        os.mkdir(path)
        return path

    def write(self, name, text, mode=0o644):
        path = os.path.join(self.scratch, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def modem(self, *args):
        modem = ModemSim("--pty", *args)
        self.addCleanup(modem.__exit__)
        return modem

    def start(self, args, binds=None):
        program = Program(args, binds)
        self.addCleanup(program.stop)
        return program

    def assert_all_gone(self, program):
        self.assertEqual(session_members(program.proc.pid), [])
        self.assertEqual(os.listdir(self.lock_dir), [])


def dial_results(modem):
    """How each dial of the run ended, from modemsim's log."""
    return [line.partition("dial -> ")[2] for line in modem.log().splitlines() if "dial -> " in line]


# Stupid Mode: pppd at once after CONNECT, with no login dialogue before
# it; no Auto Reconnect: the run ends with pppd; no Carrier Check: a pty
# has no carrier line to watch.
WVDIAL_CONF = """\
[Dialer Defaults]
Modem = {device}
Baud = 19200
Init1 = ATZ
Init2 = ATQ0 V1 E1 S0=0 &C1 &D2 +FCLASS=0
Phone = 5551234
Username = guest
Password = secret
PPPD Path = {pppd}
Stupid Mode = on
Auto Reconnect = off
Carrier Check = no
"""

# Stands in for pppd: notes what it was given and which line is its own.
PPPD = """\
#!/bin/sh
echo "$@" > "{notes}"
readlink /proc/self/fd/0 >> "{notes}"
"""

# What wvdial writes its user's secrets into, and its pppd peer file.
PPP_FILES = ("pap-secrets", "chap-secrets", "peers/wvdial")
SYSTEM_PPP = "/etc/ppp"


class Wvdial(DialerTest):
    peer = "wvdial"

    def dial(self, *modem_args):
        """wvdial with the usual init string on a modemsim line, to its end;
        returns the modem, what wvdial said and what pppd was given."""
        self.need_private_mounts()
        modem = self.modem("--no-ring", "--dial-delay", "0.2", *modem_args)
        notes = os.path.join(self.scratch, "pppd.notes")
        pppd = self.write("pppd", PPPD.format(notes=notes), 0o755)
        config = self.write("wvdial.conf", WVDIAL_CONF.format(device=modem.device, pppd=pppd))
        system_files = [os.path.join(SYSTEM_PPP, name) for name in PPP_FILES]
        before = file_states(system_files)

        own_ppp = self.folder("ppp")  # an empty /etc/ppp: the stand-in reads nothing there
        run = self.start(["wvdial", "--config", config],
                         binds={SYSTEM_PPP: own_ppp, "/var/lock": self.lock_dir})
        self.assertEqual(run.finish(), 0, run.text)
        self.assert_all_gone(run)
        self.assertEqual(file_states(system_files), before)
        with open(os.path.join(own_ppp, "pap-secrets")) as f:
            self.assertIn("guest\t*\tsecret\n", f.read())  # what it wrote went to ours
        with open(notes) as f:
            given, line = f.read().splitlines()
        self.assertEqual(line, modem.device)  # pppd runs on the modem's line
        return modem, run.text, given.split()

    def test_dials_with_the_usual_init_string_and_hands_the_line_to_pppd(self):
        modem, said, pppd_args = self.dial()
        self.assertIn("command ATQ0 V1 E1 S0=0 &C1 &D2 +FCLASS=0 -> OK", modem.log())
        self.assertEqual(dial_results(modem), ["CONNECT 19200"])
        self.assertIn("--> Carrier detected.", said)
        # its peer file, /etc/ppp/peers/wvdial, and the user whose secret it wrote
        self.assertIn("call wvdial", " ".join(pppd_args))
        self.assertIn("user guest", " ".join(pppd_args))

    def test_redials_a_line_that_is_busy_at_the_first_try(self):
        modem, said, _ = self.dial("--dial-result", "busy,connect")
        self.assertEqual(dial_results(modem), ["BUSY", "CONNECT 19200"])
        self.assertIn("--> The line is busy. Trying again.", said)
        self.assertIn("--> Carrier detected.", said)


MGETTY_CONFIG = """\
debug 6
speed 19200
data-only yes
toggle-dtr no
issue-file /dev/null
login-prompt tollspot-test login:
# No ATH0: modemsim takes it on a ringing line as hanging up on the caller,
# and the first RING may come while mgetty sets the modem up.
init-chat "" ATQ0V1 OK
"""

# The login program's stand-in greets the user it is given, on the line.
LOGIN = """\
#!/bin/sh
echo "welcome, $1"
"""

# The caller waits for the prompt, gives a name and waits for the greeting.
CALLER = """\
online
expect tollspot-test login:
send guest\\r
expect welcome, guest
"""


class Mgetty(DialerTest):
    peer = "mgetty"

    def start_mgetty(self, modem):
        """mgetty on the modem's line, with a configuration, a log folder
        and a lock folder of the test's; returns it and its log's path."""
        self.need_private_mounts()
        config = self.folder("mgetty")
        with open(os.path.join(config, "mgetty.config"), "w") as f:
            f.write(MGETTY_CONFIG)
        login = self.write("login", LOGIN, 0o755)
        # mgetty reads a login.config only if root owns it and only root may read it.
        login_config = os.path.join(config, "login.config")
        with open(login_config, "w") as f:
            f.write("*\t-\t-\t%s @\n" % login)
        os.chmod(login_config, stat.S_IRUSR | stat.S_IWUSR)
        logs = self.folder("log")
        tty = os.path.relpath(modem.device, "/dev")  # pts/N, as an inittab names it
        program = self.start(["mgetty", tty], binds={"/etc/mgetty": config, "/var/log/mgetty": logs,
                                                     "/var/lock": self.lock_dir})
        return program, os.path.join(logs, "mg_%s.log" % tty.replace("/", "-"))

    def read_log(self, path):
        try:
            with open(path, encoding="latin-1") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def test_answers_a_ringing_line_and_a_login_prompt_comes(self):
        script = self.write("caller.script", CALLER)
        modem = self.modem("--ring-every", "1", "--dial-delay", "0.2", "--script", script)
        mgetty, log = self.start_mgetty(modem)
        # The stand-in login ends the run, as a login session's end does.
        self.assertEqual(mgetty.finish(), 0, self.read_log(log))
        modem_log = modem.log()
        self.assertIn("command ATA -> answering", modem_log)
        self.assertIn("expected tollspot-test login:: came", modem_log)
        self.assertIn("expected welcome, guest: came", modem_log)
        self.assertIn("user='guest'", self.read_log(log))
        self.assertEqual(session_members(mgetty.proc.pid), [])
        # The lock passes to the login it becomes, and stays for the next
        # mgetty to find stale: here it goes with the scratch folder.
        with open(os.path.join(self.lock_dir, "LCK..pts_" + os.path.basename(modem.device))) as f:
            self.assertEqual(f.read(), lock_file_text(mgetty.proc.pid))

    def test_keeps_off_the_line_while_tollspot_holds_it(self):
        modem = self.modem("--no-ring")
        run = Tollspot(["1", "19200"], lock_dir=self.lock_dir, extra_env={"TOLLSPOT_COM1": modem.device})
        self.addCleanup(run.close)
        run.wait_for_prompt()
        mgetty, log = self.start_mgetty(modem)
        expect(lambda: "dialout in progress" in self.read_log(log),
               lambda: "mgetty never saw the line in use:\n" + self.read_log(log), [mgetty.output])
        self.assertIn("lockfile found, pid=%d" % run.proc.pid, self.read_log(log))

        run.type(b" ")
        self.assertEqual(run.finish(), (0, BANNER + PROMPT + SPACE_LINE, ""))
        # With the line free again mgetty ends, for init to start a fresh one.
        self.assertEqual(mgetty.finish(), 0, self.read_log(log))
        self.assertNotIn("command", modem.log())  # it never spoke to the modem
        self.assert_all_gone(mgetty)


class Efax(DialerTest):
    peer = "efax"

    def test_probe_gets_answers(self):
        modem = self.modem("--no-ring")
        lock = os.path.join(self.lock_dir, "LCK..pts_" + os.path.basename(modem.device))
        # -v: errors, warnings, progress, the commands with their responses,
        # and what the modem sent
        efax = self.start(["efax", "-d", modem.device, "-x", lock, "-v", "ewincm", "-t", "5551234"])
        efax.finish()
        said = efax.text
        commands = [line.partition("command ")[2].strip() for line in said.splitlines()
                    if " command " in line]
        responses = [line.partition("response ")[2] for line in said.splitlines()
                     if " response " in line]
        self.assertEqual(commands[:4], ['"Q0V1"', '"E0"', '"I3"', '"+FCLASS=?"'], said)
        self.assertEqual(len(responses), len(commands), said)
        self.assertNotIn('"ERROR"', responses, said)
        # A data modem's one class, and efax's conclusion from it.
        self.assertIn("[<CR><LF>0<CR><LF>]", said.partition('"+FCLASS=?"')[2])
        self.assertIn("Error: modem does not support fax", said)
        self.assertEqual(commands[-1], '"H"')  # it hangs up as it leaves
        self.assert_all_gone(efax)


if __name__ == "__main__":
    unittest.main()
