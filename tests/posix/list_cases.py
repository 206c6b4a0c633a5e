"""Prints the id of every Linux process-level test, one a line, for ctest."""

import sys
import unittest

suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[1:])


def ids(tests):
    for test in tests:
        if isinstance(test, unittest.TestSuite):
            yield from ids(test)
        else:
            yield test.id()


for test_id in ids(suite):
    print(test_id)
