"""The .deb that cpack makes from this build: what it holds, and that it
installs into a scratch root, works there and is removed without a trace."""

import glob
import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BANNER, HANG_GUARD, PROMPT, ModemSim, Tollspot
from command_texts import CONTACT, RING_LINE
from scratch import scratch_folder

BUILD_DIR = os.environ.get("TOLLSPOT_BUILD_DIR", "build/host")
CPACK = os.environ.get("CPACK_BIN", "cpack")
CMAKE = os.environ.get("CMAKE_BIN", "cmake")
CLIENT_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "install_client")

MAN_PAGES = ("usr/share/man/man1/tollspot.1.gz", "usr/share/man/man1/modemsim.1.gz")


def contents(multiarch):
    """What the package must hold; the libraries in the multiarch folder."""
    lib = "usr/lib/" + multiarch
    return MAN_PAGES + (
        "usr/bin/tollspot",
        "usr/bin/modemsim",
        "usr/share/doc/tollspot/copyright",
        "usr/share/doc/tollspot/changelog.gz",
        lib + "/libtollspot_core.a",
        lib + "/liblinux_platform.a",
        "usr/include/tollspot/serial/serial.h",
        "usr/include/tollspot/trace/trace.h",
        lib + "/cmake/tollspot/tollspotConfig.cmake",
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
        multiarch = run("dpkg-architecture", "--query", "DEB_HOST_MULTIARCH").strip()
        for path in contents(multiarch):
            self.assertIn(path, names)
        fields = run("dpkg-deb", "--field", self.deb, "Package", "Version", "Depends", "Maintainer")
        self.assertIn("Package: tollspot\n", fields)
        self.assertIn("Version: 1.0.0\n", fields)
        self.assertIn("libc6", fields)
        self.assertIn("Maintainer: the TOLLSPOT authors <%s>\n" % CONTACT, fields)

    def test_man_pages_name_the_version_and_pass_mandoc(self):
        if shutil.which("mandoc") is None:
            self.skipTest("mandoc is not installed (scripts/install-deps.sh)")
        root = tempfile.mkdtemp(dir=self.work)
        run("dpkg-deb", "--extract", self.deb, root)
        for page in MAN_PAGES:
            with self.subTest(page=page):
                with gzip.open(os.path.join(root, page), "rt") as f:
                    text = f.read()
                self.assertRegex(text, r'\.TH [A-Z]+ 1 "[0-9-]+" "tollspot 1\.0\.0" ')
                self.assertEqual(run("mandoc", "-Tlint", input=text), "")

    def test_lintian_finds_no_error_and_no_warning(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (scripts/install-deps.sh)")
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb],
                                capture_output=True, text=True, timeout=HANG_GUARD * 4)
        findings = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(findings, [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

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
