#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reading under rules costs about what the plain reader costs: on a
configuration file's list, clean but for its white space, the rules reader
takes its block-at-a-time path, and its instructions per value stay within
MARGIN of the plain reader's on the same text. Byte by byte, it takes 1.5-1.8
times as many, with the very same values, which only a count shows in the
test command. callgrind counts each reader alone (reading_cost.cpp); without
valgrind the test is skipped (exit 77).

usage: reading_cost.py DRIVER
"""
import os
import shutil
import subprocess
import sys
import tempfile

MARGIN = 1.25


def per_value(driver, reader):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        values = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--toggle-collect=dnsarray_cost_{reader}",
             f"--callgrind-out-file={out}", driver, reader],
            check=True, capture_output=True, text=True).stdout
        with open(out) as profile:
            totals = [line for line in profile if line.startswith(("summary:", "totals:"))]
    return int(totals[0].split()[1]) / int(values)


def main():
    if shutil.which("valgrind") is None:
        print("valgrind is not installed: the instructions cannot be counted (apt-get install valgrind)")
        return 77
    plain = per_value(sys.argv[1], "plain")
    rules = per_value(sys.argv[1], "rules")
    print(f"instructions per value: plain reader {plain:.1f}, under rules {rules:.1f} "
          f"({rules / plain:.2f} times; at most {MARGIN})")
    return 0 if rules <= MARGIN * plain else 1


if __name__ == "__main__":
    sys.exit(main())
