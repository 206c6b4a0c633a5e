"""Scratch folders for the process tests: a fresh, empty folder for one
test's (or one run's) files, removed again with everything in it when
that test or run ends."""

import os
import shutil
import stat
import tempfile


def _remove(path):
    # Give back any permission a test took away, so that everything goes.
    for folder, names, _ in os.walk(path):
        for name in names:
            try:
                os.chmod(os.path.join(folder, name), stat.S_IRWXU)
            except OSError:
                pass
    shutil.rmtree(path, ignore_errors=True)


class ScratchFolder:
    """A with-block's folder: `with ScratchFolder() as path:`. With keep,
    or TOLLSPOT_KEEP_SCRATCH set, the folder stays for a look afterwards."""

    def __init__(self, prefix="tollspot-", keep=False):
        self.path = tempfile.mkdtemp(prefix=prefix)
        self.keep = keep

    def remove(self):
        if not self.keep and not os.environ.get("TOLLSPOT_KEEP_SCRATCH"):
            _remove(self.path)

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        self.remove()


def scratch_folder(owner, prefix="tollspot-"):
    """A folder that lives as long as `owner`: a unittest.TestCase (removed
    after its test), or a TestCase class in setUpClass (removed after its
    last test)."""
    folder = ScratchFolder(prefix)
    if isinstance(owner, type):
        owner.addClassCleanup(folder.remove)
    else:
        owner.addCleanup(folder.remove)
    return folder.path
