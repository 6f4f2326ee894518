#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The hooks of .pre-commit-hooks.yaml, run by the pre-commit framework as a
user's repository runs them, offline: the hook repository is a local copy of
the hook file, so nothing is fetched. A clean file passes, a file with a
finding fails the hook and the commit, and the finding is shown.

usage: pre_commit_test.py SOURCE_DIR TOOL_DIR
Exits 77 (skipped) where pre-commit or git is not installed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source, tool_dir = sys.argv[1:3]
for needed in ("pre-commit", "git"):
    if shutil.which(needed) is None:
        print("skipped: no %s on this machine (on Debian: apt-get install %s)" % (needed, needed))
        sys.exit(77)

failures = []
work = tempfile.mkdtemp(prefix="dnsarray-pre-commit-")
env = dict(
    os.environ,
    PATH=os.path.abspath(tool_dir) + os.pathsep + os.environ["PATH"],
    PRE_COMMIT_HOME=os.path.join(work, "cache"),
    HOME=work,  # no user's git or pre-commit settings
    GIT_CONFIG_NOSYSTEM="1",
    GIT_AUTHOR_NAME="test",
    GIT_AUTHOR_EMAIL="test@example.invalid",
    GIT_COMMITTER_NAME="test",
    GIT_COMMITTER_EMAIL="test@example.invalid",
)


def run(*args, cwd):
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=120)


def git(*args, cwd):
    done = run("git", *args, cwd=cwd)
    if done.returncode != 0:
        sys.exit("git %s failed: %s" % (" ".join(args), done.stderr))
    return done.stdout.strip()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as stream:
        stream.write(text)


try:
    # The hook repository: the project's hook file, committed alone.
    hooks = os.path.join(work, "hooks")
    os.mkdir(hooks)
    shutil.copy(os.path.join(source, ".pre-commit-hooks.yaml"), hooks)
    git("init", "-q", cwd=hooks)
    git("add", ".", cwd=hooks)
    git("commit", "-q", "-m", "hooks", cwd=hooks)
    rev = git("rev-parse", "HEAD", cwd=hooks)

    project = os.path.join(work, "project")
    os.mkdir(project)
    git("init", "-q", cwd=project)
    write(
        os.path.join(project, ".pre-commit-config.yaml"),
        "repos:\n  - repo: %s\n    rev: %s\n    hooks:\n      - id: dnsarray-check\n      - id: dnsarray-check-lists\n"
        % (hooks, rev),
    )
    # Valid statements that a careless reading flags: words after a block, a
    # negated nested list, an include.
    write(
        os.path.join(project, "bind", "named.conf.options"),
        "options {\n"
        '\tdirectory "/var/cache/bind";\n'
        "\tallow-query { !{ 203.0.113.0/24; }; localhost; 192.0.2.0/24; };  // the office\n"
        "};\n"
        "controls {\n"
        '\tinet 127.0.0.1 allow { localhost; } keys { "rndc-key"; };\n'
        "};\n"
        'include "/etc/bind/named.conf.local";\n',
    )
    write(
        os.path.join(project, "acl", "trusted.acl"),
        "# the office\r\n{\r\n\t192.0.2.0/24;  # lan\r\n\tlocalhost;\r\n}\r\n",
    )
    write(os.path.join(project, "README"), "{ not a list file, so not checked\n")
    git("add", ".", cwd=project)
    installed = run("pre-commit", "install", cwd=project)
    if installed.returncode != 0:
        sys.exit("pre-commit install failed: " + installed.stdout + installed.stderr)

    clean = run("git", "commit", "-q", "-m", "clean lists", cwd=project)
    passed = re.findall(r"^dnsarray --check \((.*)\)\.+Passed$", clean.stdout + clean.stderr, re.M)
    if clean.returncode != 0 or sorted(passed) != ["bare lists", "statement files"]:
        failures.append("clean files were refused, or not checked:\n" + clean.stdout + clean.stderr)

    # A ';' forgotten in each kind of file: each hook names its file's finding.
    write(os.path.join(project, "acl", "secondaries.acl"), "{\n\t192.0.2.53\n\t198.51.100.53;\n}\n")
    write(
        os.path.join(project, "bind", "named.conf.local"),
        'zone "example.com" {\n\ttype primary\n\tallow-transfer { none; };\n};\n',
    )
    git("add", ".", cwd=project)
    refused = run("git", "commit", "-q", "-m", "missing semicolons", cwd=project)
    shown = refused.stdout + refused.stderr
    if refused.returncode == 0:
        failures.append("files with findings were committed")
    found = sorted(re.findall(r"^(\S+:\d+:\d+): ", shown, re.M))
    if found != ["acl/secondaries.acl:2:12", "bind/named.conf.local:2:14"]:
        failures.append("the hooks did not name the two findings:\n" + shown)
    if git("rev-list", "--count", "HEAD", cwd=project) != "1":
        failures.append("the refused commit was made")

    # Every file at once, as in CI: each operand checked on its own.
    every = run("pre-commit", "run", "--all-files", cwd=project)
    if (
        every.returncode != 1
        or "secondaries.acl:2:12:" not in every.stdout
        or "named.conf.local:2:14:" not in every.stdout
    ):
        failures.append("pre-commit run --all-files:\n" + every.stdout + every.stderr)
finally:
    shutil.rmtree(work, ignore_errors=True)

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print("pre-commit: clean files committed, findings shown and their commit refused")
sys.exit(1 if failures else 0)
