#!/usr/bin/env python3
"""Prints the cases of a unittest script as Class.test_name;... for CMake,
found as unittest itself finds them (inherited cases included):
    list_cases.py SCRIPT"""
import importlib.util
import sys
import unittest


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test.id().split(".", 1)[1]


found = importlib.util.spec_from_file_location("cases_of_script", sys.argv[1])
module = importlib.util.module_from_spec(found)
found.loader.exec_module(module)
print(";".join(cases(unittest.TestLoader().loadTestsFromModule(module))), end="")
