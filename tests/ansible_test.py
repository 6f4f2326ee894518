#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The collection's module as ansible-playbook runs it, against localhost with
a local connection: the example playbook on real files, in check mode (the
change shown, nothing written), then for real (changed, each file as wanted,
a backup), then again (unchanged); a misread file fails, naming its place,
and is left as it was. ansible-doc reads the module's documentation.

usage: ansible_test.py SOURCE_DIR PYTHON LIBRARY VERSION
Exits 77 (skipped) where ansible-playbook is not installed."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

source, python, library, version = sys.argv[1:5]
if shutil.which("ansible-playbook") is None:
    print("skipped: no ansible-playbook on this machine (on Debian: apt-get install ansible-core)")
    sys.exit(77)

PLAYBOOK = os.path.join(source, "ansible", "example-playbook.yml")
COLLECTION = os.path.join(source, "ansible", "ansible_collections", "libdnsarray", "dnsarray")

OPTIONS = (
    "options {\n"
    '\tdirectory "/var/cache/bind";\n'
    "\t// who may ask\n"
    "\tallow-query { localhost; };\n"
    "\trecursion yes;\n"
    "};\n"
)
LOCAL = (
    'zone "example.com" {\n'
    "\ttype primary;\n"
    '\tfile "/etc/bind/db.example.com";\n'
    "\tallow-transfer {\n"
    "\t\t192.0.2.53;\t# ns2\n"
    "\t\t198.51.100.53;\t# the old secondary\n"
    "\t};\n"
    "\talso-notify { 192.0.2.53; };\n"
    "};\n"
    'zone "example.org" {\n'
    "\ttype primary;\n"
    "\talso-notify {\n"
    "\t\t203.0.113.53;  // already\n"
    "\t};\n"
    "};\n"
    'zone "example.net" { type primary; also-notify { 192.0.2.53; }; };\n'
)
BLOCKED = "# blocked hosts\r\n{\r\n\t198.51.100.66;\r\n}\r\n"
WANTED = {
    "named.conf.options": OPTIONS.replace("{ localhost; }", "{ localhost; 192.0.2.0/24; }"),
    "named.conf.local": LOCAL.replace("\t\t198.51.100.53;\t# the old secondary\n", "").replace(
        "also-notify { 192.0.2.53; }", "also-notify { 192.0.2.53; 203.0.113.53; }"
    ),
    "blocked.acl": BLOCKED.replace("}\r\n", "\t203.0.113.7;\r\n}\r\n"),
}

failures = []
work = tempfile.mkdtemp(prefix="dnsarray-ansible-")
bind = os.path.join(work, "bind")
env = dict(
    os.environ,
    HOME=work,  # no user's ansible settings, nothing left in the real home
    ANSIBLE_COLLECTIONS_PATH=os.path.join(source, "ansible"),
    ANSIBLE_LOCAL_TEMP=os.path.join(work, "tmp"),
    ANSIBLE_NOCOLOR="1",
    ANSIBLE_RETRY_FILES_ENABLED="0",
    PYTHONPATH=os.path.join(source, "python"),
    PYTHONDONTWRITEBYTECODE="1",
    DNSARRAY_LIBRARY=library,
)


def play(*options):
    command = ["ansible-playbook", "-i", "localhost,", "-c", "local"]
    command += ["-e", "ansible_python_interpreter=" + python, "-e", "bind_dir=" + bind, PLAYBOOK, *options]
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=240)


def recap(run):
    found = re.search(r"ok=(\d+)\s+changed=(\d+)\s+unreachable=\d+\s+failed=(\d+)", run.stdout)
    return tuple(int(n) for n in found.groups()) if found else None


def files():
    def content(name):
        with open(os.path.join(bind, name), newline="") as stream:
            return stream.read()

    return {name: content(name) for name in WANTED}


def check(condition, what, run):
    if not condition:
        failures.append("%s:\n%s%s" % (what, run.stdout, run.stderr))


try:
    os.mkdir(bind)
    for name, text in (
        ("named.conf.options", OPTIONS),
        ("named.conf.local", LOCAL),
        ("blocked.acl", BLOCKED),
    ):
        with open(os.path.join(bind, name), "w", newline="") as stream:
            stream.write(text)
    before = files()
    times = {name: os.stat(os.path.join(bind, name)).st_mtime_ns for name in WANTED}

    dry = play("--check", "--diff")
    check(recap(dry) == (4, 4, 0), "check mode: four tasks that would change", dry)
    check(files() == before, "check mode wrote a file", dry)
    check(
        {name: os.stat(os.path.join(bind, name)).st_mtime_ns for name in WANTED} == times,
        "check mode touched a file",
        dry,
    )
    check(
        "-\t\t198.51.100.53;\t# the old secondary\n" in dry.stdout
        and "+\tallow-query { localhost; 192.0.2.0/24; };\n" in dry.stdout
        and "+++ %s/blocked.acl\n" % bind in dry.stdout,
        "check mode with --diff: the change not shown",
        dry,
    )

    real = play("--diff")
    check(recap(real) == (4, 4, 0), "the first run: four tasks changed", real)
    check(files() == WANTED, "the first run: the files not as wanted (%r)" % (files(),), real)
    check("+\t203.0.113.7;\n" in real.stdout, "the first run with --diff: the change not shown", real)
    check(
        real.stdout.count("+\talso-notify { 192.0.2.53; 203.0.113.53; };") == 1
        and '+zone "example.net" { type primary; also-notify { 192.0.2.53; 203.0.113.53; }; };'
        in real.stdout,
        "a pattern's change not shown for each list it changes",
        real,
    )
    backups = glob.glob(os.path.join(bind, "named.conf.local.*~"))
    check(len(backups) == 1, "no backup of named.conf.local", real)
    if len(backups) == 1:
        with open(backups[0], newline="") as stream:
            check(stream.read() == LOCAL, "the backup is not the file as it was", real)

    again = play("--diff")
    check(recap(again) == (4, 0, 0), "the second run: nothing changed", again)
    check(files() == WANTED and "+++" not in again.stdout, "the second run changed or showed a change", again)

    # A list file read by the wrong rules: the task fails, the file stays.
    stray = "{ 203.0.113.7; } } # a stray brace\n"
    with open(os.path.join(bind, "blocked.acl"), "w") as stream:
        stream.write(stray)
    broken = play()
    check(
        recap(broken) == (3, 0, 1) and broken.returncode != 0, "a misread file did not fail its task", broken
    )
    check(
        re.search(r"blocked\.acl:1:\d+: .*nothing written", broken.stdout) is not None,
        "the failure does not name the place",
        broken,
    )
    with open(os.path.join(bind, "blocked.acl")) as stream:
        check(stream.read() == stray, "a misread file was written", broken)

    # A pattern that selects no list fails, as a path that names none does.
    command = [
        "ansible",
        "localhost",
        "-i",
        "localhost,",
        "-c",
        "local",
        "-e",
        "ansible_python_interpreter=" + python,
    ]
    command += ["-m", "libdnsarray.dnsarray.list_values"]
    command += ["-a", "path=%s/named.conf.local pattern='view * zone * also-notify' values=x" % bind]
    nothing = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    check(
        nothing.returncode != 0 and "selects no list; nothing written" in nothing.stdout,
        "a pattern that selects nothing",
        nothing,
    )

    # With includes, a pattern's lists are edited in the files that hold them, in one task.
    tree = os.path.join(work, "tree")
    os.mkdir(tree)
    for name, text in (
        ("named.conf", 'options { directory "/var/named"; };\ninclude "zones.conf";\n'),
        ("zones.conf", 'zone "a" { also-notify { 192.0.2.1; }; };\nzone "b" { also-notify { }; };\n'),
    ):
        with open(os.path.join(tree, name), "w") as stream:
            stream.write(text)
    included = command[:-1] + [
        "path=%s/named.conf pattern='zone * also-notify' includes=true values=203.0.113.53" % tree
    ]
    for run in range(2):
        done = subprocess.run(included, env=env, capture_output=True, text=True, timeout=120)
        check(
            done.returncode == 0 and ('"changed": true' in done.stdout) == (run == 0),
            "includes: the first run changes, the second does not",
            done,
        )
    with open(os.path.join(tree, "zones.conf")) as stream:
        check(
            stream.read() == 'zone "a" { also-notify { 192.0.2.1; 203.0.113.53; }; };\n'
            'zone "b" { also-notify { 203.0.113.53; }; };\n',
            "includes: the included file not as wanted",
            done,
        )

    doc = subprocess.run(
        ["ansible-doc", "-t", "module", "libdnsarray.dnsarray.list_values"],
        env=env,
        capture_output=True,
        text=True,
        timeout=120,
    )
    check(doc.returncode == 0 and "check_mode" in doc.stdout and "values" in doc.stdout, "ansible-doc", doc)
    with open(os.path.join(COLLECTION, "galaxy.yml")) as stream:
        galaxy = re.search(r"^version: (\S+)$", stream.read(), re.M)
    if not galaxy or galaxy.group(1) != version:
        failures.append(
            "galaxy.yml names version %s, the release is %s" % (galaxy and galaxy.group(1), version)
        )
finally:
    shutil.rmtree(work, ignore_errors=True)

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print(
        "ansible: check mode wrote nothing, the first run changed, the second did not, a misread file failed,"
        " an include tree edited"
    )
sys.exit(1 if failures else 0)
