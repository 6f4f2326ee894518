#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README's version strings and the RPM package's Version name the release
being built, so that they cannot drift from project(VERSION) when it moves.

In the README, the installed library's file name (libdnsarray.so.0.X.Y), the
version that find_package asks for (the release's X.Y: the README's code is
this release's), the ABI baseline's --update release and the source
tarball's name (libdnsarray-X.Y.Z) must be this release's. Mentions of earlier releases in prose ("since 0.2.0", "built
against 0.1.0") are history and stay.

usage: version_strings.py VERSION README RPM_PACKAGE_FILE
"""
import re
import sys


def main():
    version, readme, package_file = sys.argv[1:4]
    major_minor = ".".join(version.split(".")[:2])
    text = open(readme, encoding="utf-8").read()
    rules = [
        (r"libdnsarray\.so\.(\d+\.\d+\.\d+)", version, "the installed library"),
        (r"find_package\((?:DnsArray|dnsarray) (\d+(?:\.\d+)*)", major_minor, "the version find_package asks for"),
        (r"any 0\.x from (\d+\.\d+) on", major_minor, "the versions find_package accepts"),
        (r"--update (\d+\.\d+\.\d+)", version, "the ABI baseline's release"),
        (r"libdnsarray-(\d+\.\d+\.\d+)", version, "the source tarball"),
    ]
    status = 0
    for pattern, wanted, what in rules:
        found = list(re.finditer(pattern, text))
        if not found:
            print(f"{readme}: no mention of {what} (/{pattern}/)")
            status = 1
        for match in found:
            if match.group(1) != wanted:
                line = text.count("\n", 0, match.start()) + 1
                print(f"{readme}:{line}: {what} is {match.group(1)}, the release is {wanted}: {match.group(0)}")
                status = 1
    package_version = re.search(r"^Version:\s*(\S+)", open(package_file, encoding="utf-8").read(), re.M)
    if not package_version or package_version.group(1) != version:
        print(f"{package_file}: Version is {package_version and package_version.group(1)}, the release is {version}")
        status = 1
    if status == 0:
        print(f"version strings: all name {version}")
    return status


if __name__ == "__main__":
    sys.exit(main())
