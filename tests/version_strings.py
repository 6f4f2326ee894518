#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README's version strings and the RPM package's Version name the release
being built, so that they cannot drift from project(VERSION) when it moves;
and the three records of a release (CHANGELOG.md, debian/changelog and the RPM
%changelog) give it, and every earlier release that two of them name, one date.

In the README, the installed library's file name (libdnsarray.so.0.X.Y), the
version that find_package asks for (the release's X.Y: the README's code is
this release's), the ABI baseline's --update release and the source
tarball's name (libdnsarray-X.Y.Z) must be this release's. Mentions of earlier releases in prose ("since 0.2.0", "built
against 0.1.0") are history and stay.

usage: version_strings.py VERSION README RPM_PACKAGE_FILE CHANGELOG DEBIAN_CHANGELOG
"""
import datetime
import email.utils
import re
import sys


def release_dates(changelog, debian_changelog, package_file):
    """{record: [(version, date)]}, newest first, as each record writes them."""
    markdown = [(m.group(1), m.group(2)) for m in
                re.finditer(r"^## \[(\d+\.\d+\.\d+)\] - (\S+)", open(changelog, encoding="utf-8").read(), re.M)]
    debian = []
    version = None
    for line in open(debian_changelog, encoding="utf-8"):
        entry = re.match(r"^\S+ \((\d+\.\d+\.\d+)[^)]*\)", line)
        if entry:
            version = entry.group(1)
        signature = re.match(r"^ -- .*>  (.+)$", line)
        if signature and version:
            debian.append((version, email.utils.parsedate_to_datetime(signature.group(1)).date().isoformat()))
            version = None
    spec = open(package_file, encoding="utf-8").read()
    rpm = []
    for m in re.finditer(r"^\* (\w{3} \w{3} \d{2} \d{4}) .* - (\d+\.\d+\.\d+)-\S+$",
                         spec.split("%changelog", 1)[-1], re.M):
        rpm.append((m.group(2), datetime.datetime.strptime(m.group(1), "%a %b %d %Y").date().isoformat()))
    return {changelog: markdown, debian_changelog: debian, package_file + " %changelog": rpm}


def check_dates(version, records):
    status = 0
    dates = {}
    for record, releases in records.items():
        if not releases or releases[0][0] != version:
            print(f"{record}: the newest release is {releases[0][0] if releases else None}, not {version}")
            status = 1
        for release, date in releases:
            if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", date):
                print(f"{record}: {release} is not dated: {date}")
                status = 1
            dates.setdefault(release, {})[record] = date
    for release, by_record in dates.items():
        if len(set(by_record.values())) > 1:
            print(f"{release} has more than one date: " + ", ".join(f"{d} in {r}" for r, d in by_record.items()))
            status = 1
    return status


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    version, readme, package_file, changelog, debian_changelog = sys.argv[1:6]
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
    status |= check_dates(version, release_dates(changelog, debian_changelog, package_file))
    if status == 0:
        print(f"version strings: all name {version}, and each release has one date")
    return status


if __name__ == "__main__":
    sys.exit(main())
