#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs every executable that a test of BUILD runs under valgrind's memcheck,
from CTest's own list of the build's tests, so that no new test executable can
be left out: a GoogleTest program once with all of its tests, any other as its
test runs it (a fuzz target over its corpus, a C test). Scripts and programs
from outside the build are left to the other steps. Exits 1 when one fails.

usage: memcheck.py BUILD"""
import concurrent.futures
import json
import os
import subprocess
import sys

# Without the synonym, valgrind would replace the tests' own failing allocator
# and the exhausted-memory tests would test nothing; the leak check makes a
# leak fail the run.
MEMCHECK = [
    "valgrind",
    "-q",
    "--error-exitcode=1",
    "--leak-check=full",
    "--errors-for-leak-kinds=definite,indirect,possible",
    "--soname-synonyms=somalloc=nouserintercepts",
]


def runs(build):
    listing = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1"], check=True, capture_output=True, text=True
    ).stdout
    inside = os.path.realpath(build) + os.sep
    found = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        if not command or not os.path.realpath(command[0]).startswith(inside):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if any(arg.startswith("--gtest_filter=") for arg in command):
            command = [command[0], "--gtest_brief=1"]
        key = tuple(command)
        if key not in found:
            environment = dict(os.environ)
            for setting in properties.get("ENVIRONMENT", []):
                name, _, value = setting.partition("=")
                environment[name] = value
            found[key] = (command, environment, properties.get("WORKING_DIRECTORY"))
    return list(found.values())


def check(run):
    command, environment, directory = run
    done = subprocess.run(
        MEMCHECK + command,
        env=environment,
        cwd=directory,
        capture_output=True,
        text=True,
        stdin=subprocess.DEVNULL,
    )
    return command, done


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    todo = runs(sys.argv[1])
    if not todo:
        sys.exit("memcheck: the build's tests run no executable of its own")
    failed = 0
    # As many at once as CTest would run, else half the cores: valgrind is heavy.
    workers = int(os.environ.get("CTEST_PARALLEL_LEVEL") or max(1, (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for command, done in pool.map(check, todo):
            name = " ".join(os.path.relpath(part) if os.path.isabs(part) else part for part in command)
            if done.returncode == 0:
                print("memcheck: " + name)
            else:
                failed += 1
                print("memcheck: FAILED " + name)
                print(done.stdout[-4000:] + done.stderr[-4000:])
    print("memcheck: %d passed, %d failed" % (len(todo) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
