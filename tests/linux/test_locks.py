"""The UUCP locks and the flock of the tollspot command on Linux, as a
process against modemsim: files planted at the lock paths, lock
directories we may not use, a device reached through a symlink, and the
dial-out programs beside it (cu and minicom)."""

import contextlib
import os
import pwd
import shutil
import stat
import struct
import tempfile
import time
import unittest

from command_texts import OPEN_FAILED, PROMPT, RING_LINE, SPACE_LINE
from harness import (BANNER, LockDirTest, ModemSim, Peer, Tollspot, dead_pid, hold_flock,
                     lock_file_text, lock_names)
from polling import expect
from scratch import scratch_folder

STALE = None  # the outcome of a stale lock: replaced by ours, gone at exit
SYSTEM_LOCK_DIR = "/var/lock"  # where cu and minicom keep theirs


def snapshot(path):
    """What a planted file is, without opening a FIFO."""
    st = os.lstat(path)
    if stat.S_ISLNK(st.st_mode):
        content = os.readlink(path)
    elif stat.S_ISREG(st.st_mode):
        with open(path, "rb") as f:
            content = f.read()
    elif stat.S_ISDIR(st.st_mode):
        content = sorted(os.listdir(path))
    else:
        content = None
    return (st.st_mode, st.st_uid, st.st_ino, st.st_mtime_ns, content)


def plant_bytes(data, age=0):
    def plant(path, _victim):
        with open(path, "wb") as f:
            f.write(data)
        if age:
            then = time.time() - age
            os.utime(path, (then, then))
    return plant


class LockFileTest(LockDirTest):
    def directory(self, mode=0o700):
        """A fresh lock directory inside the test's own."""
        path = tempfile.mkdtemp(dir=self.lock_dir)
        os.chmod(path, mode)
        return path

    def refused(self, run, device, reason):
        self.assertEqual(run.finish(), (9, BANNER + OPEN_FAILED, "tollspot: %s: %s\n" % (device, reason)))

    def runs_with_our_locks(self, run, lock_dir, device):
        """The run holds every lock of the device until the space bar ends it."""
        run.wait_for_prompt()
        for name in lock_names(device):
            with open(os.path.join(lock_dir, name)) as f:
                self.assertEqual(f.read(), lock_file_text(run.proc.pid))
        run.type(b" ")
        self.assertEqual(run.finish(), (0, BANNER + PROMPT + SPACE_LINE, ""))
        self.assertEqual(os.listdir(lock_dir), [])


class PlantedLocks(LockFileTest):
    def test_planted_lock_files(self):
        live, dead = os.getpid(), dead_pid()
        # (case, which name: 0 LCK..<base name>, 1 LCK..pts_<n>; planting;
        #  the reason it refuses, or STALE)
        cases = [
            ("symlink", 0, lambda path, victim: os.symlink(victim, path),
             "lock {lock} is a symbolic link, not a lock file"),
            ("FIFO", 0, lambda path, _: os.mkfifo(path), "lock {lock} is a FIFO, not a lock file"),
            ("directory", 0, lambda path, _: os.mkdir(path), "lock {lock} is a directory, not a lock file"),
            ("empty, just made", 0, plant_bytes(b""), "locked by a process still writing {lock}"),
            ("half written, just made", 0, plant_bytes(b"      "), "locked by a process still writing {lock}"),
            ("ASCII pid of a live process", 0, plant_bytes(lock_file_text(live).encode()),
             "locked by process %d" % live),
            ("binary pid of a live process", 0, plant_bytes(struct.pack("=i", live)),
             "locked by process %d" % live),
            ("live lock under the other naming habit", 1, plant_bytes(lock_file_text(live).encode()),
             "locked by process %d" % live),
            ("ASCII pid of a dead process", 0, plant_bytes(lock_file_text(dead).encode()), STALE),
            ("binary pid of a dead process", 0, plant_bytes(struct.pack("=i", dead)), STALE),
            ("garbage", 0, plant_bytes(b"no pid in here at all\n"), STALE),
            ("a number beyond any pid", 0, plant_bytes(b"4294967297\n"), STALE),
            ("empty, an hour old", 0, plant_bytes(b"", age=3600), STALE),
            ("stale lock under the other naming habit", 1, plant_bytes(lock_file_text(dead).encode()), STALE),
        ]
        victim_dir = scratch_folder(self, "tollspot-victim-")
        victim = os.path.join(victim_dir, "victim")
        with open(victim, "w") as f:
            f.write(lock_file_text(dead))  # what a reader that follows links would call stale
        victim_before = snapshot(victim)
        with ModemSim("--pty", "--no-ring") as modem:
            for case, habit, plant, reason in cases:
                with self.subTest(case=case):
                    lock_dir = self.directory()
                    name = lock_names(modem.device)[habit]
                    lock = os.path.join(lock_dir, name)
                    plant(lock, victim)
                    before = snapshot(lock)
                    run = Tollspot(["2", "19200"], com2=modem.device, lock_dir=lock_dir,
                                   terminal=reason is STALE)
                    self.addCleanup(run.close)
                    if reason is STALE:
                        self.runs_with_our_locks(run, lock_dir, modem.device)
                        continue
                    self.refused(run, modem.device, reason.format(lock=lock))
                    self.assertEqual(snapshot(lock), before)
                    self.assertEqual(os.listdir(lock_dir), [name])  # no lock or LTMP. file left
                    self.assertEqual(snapshot(victim), victim_before)

    def test_device_through_a_symlink_while_the_real_device_is_locked(self):
        with ModemSim("--pty", "--no-ring") as modem:
            link = os.path.join(self.directory(), "modem")
            os.symlink(modem.device, link)
            with open(self.lock_path(modem.device), "w") as f:
                f.write(lock_file_text(os.getpid()))
            run = Tollspot(["2", "19200"], com2=link, lock_dir=self.lock_dir, terminal=False)
            self.addCleanup(run.close)
            self.refused(run, link, "locked by process %d" % os.getpid())

    def test_every_name_is_locked_at_mode_0644_whatever_the_umask(self):
        # Reached through a symlink: the real device's names, and the
        # link's own for peers that do not resolve it.
        with ModemSim("--pty", "--no-ring") as modem:
            link_dir = self.directory()
            link = os.path.join(link_dir, "modem")
            os.symlink(modem.device, link)
            for mask in (0o077, 0o777):
                with self.subTest(umask=oct(mask)):
                    lock_dir = self.directory()
                    run = Tollspot(["2", "19200"], com2=link, lock_dir=lock_dir, umask=mask)
                    self.addCleanup(run.close)
                    run.wait_for_prompt()
                    names = lock_names(modem.device) + ["LCK..modem"]
                    self.assertEqual(sorted(os.listdir(lock_dir)), sorted(names))
                    for name in names:
                        path = os.path.join(lock_dir, name)
                        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o644)
                        with open(path) as f:
                            self.assertEqual(f.read(), lock_file_text(run.proc.pid))
                    run.type(b" ")
                    self.assertEqual(run.finish()[0], 0)
                    self.assertEqual(os.listdir(lock_dir), [])

    def test_flock_of_another_program_refuses_the_port(self):
        with ModemSim("--pty", "--no-ring") as modem:
            fd = hold_flock(modem.device)
            self.addCleanup(os.close, fd)
            run = self.start(modem, terminal=False)
            self.refused(run, modem.device, "locked by another process")
            self.assertEqual(os.listdir(self.lock_dir), [])

    def test_absent_lock_directory_leaves_the_line_to_flock(self):
        with ModemSim("--pty", "--first-ring", "0.3") as modem:
            run = Tollspot(["2", "19200"], com2=modem.device, lock_dir="/nonexistent/locks")
            self.addCleanup(run.close)
            status, out, err = run.finish()
        self.assertEqual((status, out, err), (1, BANNER + PROMPT + RING_LINE, ""))


class LockDirectoryPermissions(LockFileTest):
    """Run as `nobody` when the tests run as root, who ignores modes."""

    def setUp(self):
        super().setUp()
        self.user = None
        if os.geteuid() == 0:
            try:
                self.user = pwd.getpwnam("nobody").pw_uid
            except KeyError:
                self.skipTest("running as root, and there is no user nobody to drop to")
            os.chmod(self.lock_dir, 0o755)

    def test_lock_directories_we_may_not_use(self):
        live, dead = os.getpid(), dead_pid()
        # (case, the lock directory's mode, the lock planted in it or None,
        #  its mode, the reason it refuses or None when the run goes on)
        cases = [
            ("a directory we may not write in", 0o555, None, 0, "cannot make a lock file in {dir}: "
             "Permission denied"),
            ("a stale lock we may not remove", 0o1777, lock_file_text(dead), 0o644,
             "cannot remove stale lock {lock}: Operation not permitted"),
            ("a live lock we may not read", 0o1777, lock_file_text(live), 0o000,
             "cannot read lock {lock}: Permission denied"),
            ("a directory we may use", 0o1777, None, 0, None),
        ]
        with ModemSim("--pty", "--no-ring") as modem:
            if self.user is not None:
                os.chmod(modem.device, 0o666)
            for case, dir_mode, planted, planted_mode, reason in cases:
                with self.subTest(case=case):
                    if planted is not None and self.user is None:
                        self.skipTest("needs a lock of another user: run as root")
                    lock_dir = self.directory()
                    lock = os.path.join(lock_dir, lock_names(modem.device)[0])
                    if planted is not None:
                        with open(lock, "w") as f:
                            f.write(planted)
                        os.chmod(lock, planted_mode)
                    os.chmod(lock_dir, dir_mode)
                    before = sorted((name, snapshot(os.path.join(lock_dir, name)))
                                    for name in os.listdir(lock_dir))
                    run = Tollspot(["2", "19200"], com2=modem.device, lock_dir=lock_dir,
                                   user=self.user, terminal=reason is None)
                    self.addCleanup(run.close)
                    if reason is None:
                        self.runs_with_our_locks(run, lock_dir, modem.device)
                        continue
                    self.refused(run, modem.device, reason.format(dir=lock_dir, lock=lock))
                    self.assertEqual(sorted((name, snapshot(os.path.join(lock_dir, name)))
                                            for name in os.listdir(lock_dir)), before)


# The peers, as Debian builds them: the command line, which of the two
# names each locks (0 LCK..<base name>, 1 LCK..pts_<n>), and what each
# says when the line is locked.
PEERS = {
    "cu": (["cu", "-l", "{device}", "-s", "19200"], 0, "Line in use"),
    "minicom": (["minicom", "-D", "{device}"], 1, "Device {device} is locked."),
}


class Peers(unittest.TestCase):
    """cu and minicom keep their locks in the system's lock directory, so
    these runs use it too (each pty's lock names are its own)."""

    @contextlib.contextmanager
    def peer_line(self, peer):
        """A modem for the peer, a list for the processes started on it
        (their pids), the peer's command line, which name it locks and what
        it says when the line is locked."""
        args, habit, refusal = PEERS[peer]
        if shutil.which(args[0]) is None:
            self.skipTest("%s is not installed (scripts/install-deps.sh)" % peer)
        if not os.access(SYSTEM_LOCK_DIR, os.W_OK):
            self.skipTest("cannot write in %s" % SYSTEM_LOCK_DIR)
        with ModemSim("--pty", "--no-ring") as modem:
            os.chmod(modem.device, 0o666)  # cu opens it as the uucp user
            owners = []  # the processes started on it
            self.addCleanup(self.remove_locks, modem.device, owners)
            yield (modem, owners, [a.format(device=modem.device) for a in args], habit,
                   refusal.format(device=modem.device))

    def remove_locks(self, device, owners):
        # Left only by a run that its hang guard killed: their pids are
        # dead, but the system's lock directory is no place for litter.
        for name in lock_names(device):
            path = os.path.join(SYSTEM_LOCK_DIR, name)
            try:
                with open(path) as f:
                    if f.read() in [lock_file_text(owner.pid) for owner in owners]:
                        os.unlink(path)
            except FileNotFoundError:
                pass

    def test_each_peer_refuses_the_line_tollspot_holds(self):
        for peer in PEERS:
            with self.subTest(peer=peer), self.peer_line(peer) as (modem, owners, args, _, refusal):
                run = Tollspot(["2", "19200"], com2=modem.device, lock_dir="")
                self.addCleanup(run.close)
                owners.append(run.proc)
                run.wait_for_prompt()
                program = Peer(args)
                self.addCleanup(program.stop)
                owners.append(program.proc)
                self.assertNotEqual(program.wait(), 0)
                self.assertIn(refusal.encode(), program.screen.data)
                for name in lock_names(modem.device):
                    with open(os.path.join(SYSTEM_LOCK_DIR, name)) as f:
                        self.assertEqual(f.read(), lock_file_text(run.proc.pid))
                run.type(b" ")
                self.assertEqual(run.finish(), (0, BANNER + PROMPT + SPACE_LINE, ""))

    def test_tollspot_refuses_the_line_each_peer_holds(self):
        for peer in PEERS:
            with self.subTest(peer=peer), self.peer_line(peer) as (modem, owners, args, habit, _):
                program = Peer(args)
                self.addCleanup(program.stop)
                owners.append(program.proc)
                peer_lock = os.path.join(SYSTEM_LOCK_DIR, lock_names(modem.device)[habit])

                def peer_holds_it():
                    try:
                        with open(peer_lock) as f:
                            return f.read() == lock_file_text(program.proc.pid)
                    except FileNotFoundError:
                        return False
                expect(peer_holds_it, lambda: "%s never took %s" % (peer, peer_lock),
                       [program.screen])
                run = Tollspot(["2", "19200"], com2=modem.device, lock_dir="", terminal=False)
                self.addCleanup(run.close)
                owners.append(run.proc)
                self.assertEqual(run.finish(), (9, BANNER + OPEN_FAILED, "tollspot: %s: locked by process %d\n"
                                                % (modem.device, program.proc.pid)))
                self.assertTrue(peer_holds_it())
                program.stop()


if __name__ == "__main__":
    unittest.main()
