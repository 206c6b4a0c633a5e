"""The .deb that cpack makes from this build: what it holds, and that it
installs into a scratch root, works there and is removed without a trace."""

import glob
import os
import subprocess
import tempfile
import unittest

from harness import BANNER, HANG_GUARD, PROMPT, ModemSim, Tollspot
from command_texts import RING_LINE
from scratch import scratch_folder

BUILD_DIR = os.environ.get("TOLLSPOT_BUILD_DIR", "build/host")
CPACK = os.environ.get("CPACK_BIN", "cpack")
CMAKE = os.environ.get("CMAKE_BIN", "cmake")
CLIENT_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "install_client")

CONTENTS = (
    "usr/bin/tollspot",
    "usr/bin/modemsim",
    "usr/share/man/man1/tollspot.1",
    "usr/share/man/man1/modemsim.1",
    "usr/lib/libtollspot_core.a",
    "usr/lib/liblinux_platform.a",
    "usr/include/tollspot/serial/serial.h",
    "usr/include/tollspot/trace/trace.h",
    "usr/lib/cmake/tollspot/tollspotConfig.cmake",
)


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=HANG_GUARD * 4, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode,
                                                       result.stdout, result.stderr))
    return result.stdout


class DebPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = scratch_folder(cls, "tollspot-deb-")
        run(CPACK, "-G", "DEB", "-B", os.path.join(cls.work, "out"), cwd=BUILD_DIR)
        (cls.deb,) = glob.glob(os.path.join(cls.work, "out", "*.deb"))

    def scratch_root(self):
        """A directory with an empty dpkg database of its own."""
        root = tempfile.mkdtemp(dir=self.work)
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(root, "var/lib/dpkg", folder))
        open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
        return root

    def dpkg(self, root, *args):
        # The scratch database knows none of the system's packages, so the
        # dependencies (libc6, libstdc++6) cannot be checked there.
        return run("dpkg", "--root", root, "--force-not-root", "--force-depends",
                   "--log", os.path.join(self.work, "dpkg.log"), *args)

    def test_holds_the_programs_man_pages_library_and_cmake_package(self):
        listing = run("dpkg-deb", "--contents", self.deb)
        names = {line.split()[-1].lstrip("./") for line in listing.splitlines()}
        for path in CONTENTS:
            self.assertIn(path, names)
        fields = run("dpkg-deb", "--field", self.deb, "Package", "Version", "Depends")
        self.assertIn("Package: tollspot\n", fields)
        self.assertIn("Version: 1.0.0\n", fields)
        self.assertIn("libc6", fields)

    def test_installs_runs_against_its_modemsim_and_removes_cleanly(self):
        root = self.scratch_root()
        self.dpkg(root, "--install", self.deb)
        self.assertIn("Status: install ok installed", self.dpkg(root, "--status", "tollspot"))

        with ModemSim("--pty", "--first-ring", "0.5", program=os.path.join(root, "usr/bin/modemsim")) as modem:
            run_ = Tollspot(["2", "19200"], com2=modem.device, lock_dir=self.work,
                            program=os.path.join(root, "usr/bin/tollspot"))
            try:
                self.assertEqual(run_.finish(), (1, BANNER + PROMPT + RING_LINE, ""))
            finally:
                run_.close()

        # A client of the library, built against the package's CMake files.
        client = os.path.join(self.work, "client")
        run(CMAKE, "-S", CLIENT_SOURCE, "-B", client, "-G", "Ninja",
            "-DCMAKE_PREFIX_PATH=" + os.path.join(root, "usr"))
        run(CMAKE, "--build", client)
        self.assertEqual(run(os.path.join(client, "client")), "client linked\n")

        self.dpkg(root, "--remove", "tollspot")
        left = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(root, "usr")) for f in files]
        self.assertEqual(left, [])
        self.assertFalse(os.path.exists(os.path.join(root, "usr/bin/tollspot")))


if __name__ == "__main__":
    unittest.main()
