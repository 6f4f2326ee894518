#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""HACKING.md names every file of src/, tools/ and python/ (as `path`), and
every path it names in those directories exists: a file added, moved or
removed there without its line in the map fails here.

usage: hacking_map.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

DIRECTORIES = ("src", "tools", "python")
SKIPPED = ("__pycache__", ".pytest_cache", "build")


def files(root):
    """The files of DIRECTORIES that git tracks or would (none that it
    ignores); without git, every file but Python's caches and builds."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard",
                                 "--", *DIRECTORIES], check=True, capture_output=True, text=True).stdout
        return {path for path in listed.splitlines() if os.path.exists(os.path.join(root, path))}
    except (OSError, subprocess.CalledProcessError):
        pass
    present = set()
    for directory in DIRECTORIES:
        for parent, folders, names in os.walk(os.path.join(root, directory)):
            folders[:] = [f for f in folders if f not in SKIPPED and not f.endswith(".egg-info")]
            present.update(os.path.relpath(os.path.join(parent, name), root) for name in names
                           if not name.endswith((".pyc", ".pyo")))
    return present


def main():
    root = sys.argv[1]
    text = open(os.path.join(root, "HACKING.md"), encoding="utf-8").read()
    named = set(re.findall(r"`((?:%s)/[^`\s]+)`" % "|".join(DIRECTORIES), text))
    present = files(root)
    missing = sorted(present - named)
    stale = sorted(path for path in named - present if "*" not in path)
    for path in missing:
        print(f"HACKING.md does not name {path}: give it a line where it belongs")
    for path in stale:
        print(f"HACKING.md names {path}, which does not exist")
    if not missing and not stale:
        print(f"HACKING.md names each of the {len(present)} files of {', '.join(DIRECTORIES)}")
    return 1 if missing or stale else 0


if __name__ == "__main__":
    sys.exit(main())
