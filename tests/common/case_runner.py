"""Lists the cases of unittest modules and runs one case by its id: the
build makes a ctest test of each case (cmake/python_cases.cmake), for the
Linux and the DOS process tests alike.

usage: case_runner.py --list MODULE...   every case id, one a line
       case_runner.py CASE_ID            runs that case alone
"""

import sys
import unittest


class _InWrittenOrder(unittest.TestLoader):
    """A class's cases in the order it defines them, not by name: a table
    of cases keeps its order."""

    def getTestCaseNames(self, test_class):
        written = [name for cls in reversed(test_class.__mro__) for name in vars(cls)]
        return sorted(super().getTestCaseNames(test_class), key=written.index)


def add_cases(test_class, table, run):
    """Gives test_class a test_NAME for each NAME -> case of the table,
    which runs run(case)."""
    for name, case in table.items():
        def test(self, case=case):
            run(case)
        test.__name__ = test.__qualname__ = f"test_{name}"
        setattr(test_class, test.__name__, test)


def _case_ids(tests):
    for test in tests:
        if isinstance(test, unittest.TestSuite):
            yield from _case_ids(test)
        else:
            yield test.id()


def main(argv):
    loader = _InWrittenOrder()
    if len(argv) >= 3 and argv[1] == "--list":
        ids = list(_case_ids(loader.loadTestsFromNames(argv[2:])))
        if loader.errors:
            print("\n".join(loader.errors), file=sys.stderr)
            return 1
        print("\n".join(ids))
        return 0
    if len(argv) == 2 and not argv[1].startswith("-"):
        result = unittest.TextTestRunner(sys.stdout, verbosity=2).run(loader.loadTestsFromName(argv[1]))
        return 0 if result.wasSuccessful() and result.testsRun == 1 else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
