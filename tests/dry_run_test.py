# SPDX-License-Identifier: MIT
"""The command's dry run and its file operands, run as a user runs them: the
diff that --dry-run prints is the one `diff -u` prints for the edit that -i
or -o then makes, nothing is written, and the exit status tells whether
anything would change; with --files, every operand is a file, as hook
frameworks, xargs and find -exec pass them.

Run by CTest with DNSARRAY_TOOL naming the command."""
import os
import shutil
import subprocess

import pytest

TOOL = os.environ["DNSARRAY_TOOL"]

NAMED_CONF = (
    "// resolver\n"
    "acl trusted {\n"
    "\t192.0.2.1; // gateway\n"
    "\t192.0.2.2;\n"
    "};\n"
    "\n"
    "options {\n"
    "\tdirectory \"/var/cache/bind\";\n"
    "\tallow-query { trusted; };\n"
    "\t/* allow-transfer { any; }; */\n"
    "};\n"
    "\n"
    "view \"inside\" {\n"
    "\tzone \"example.com\" {\n"
    "\t\ttype primary;\n"
    "\t\tallow-transfer { 192.0.2.53; };\n"
    "\t};\n"
    "};\n"
)
ACL = "# trusted hosts\r\n{\r\n\t192.0.2.1;   # gateway\r\n\t192.0.2.2;\r\n}\r\n"
CLEAN = "{ 192.0.2.1; 192.0.2.2; }\n"
JOINED = "{ 192.0.2.1 192.0.2.2; }\n"  # two words joined: a finding


def run(*args, cwd=None):
    return subprocess.run([TOOL, *args], stdin=subprocess.DEVNULL, capture_output=True, cwd=cwd, timeout=60)


def write(path, text):
    with open(path, "wb") as stream:
        stream.write(text.encode())
    return str(path)


def read(path):
    with open(path, "rb") as stream:
        return stream.read().decode()


def system_diff(before, after, name):
    """What `diff -u` prints from `before` to `after`, headed by `name`."""
    out = subprocess.run(["diff", "-u", before, after], capture_output=True, timeout=60).stdout.decode()
    lines = out.split("\n")
    return "\n".join(["--- " + name, "+++ " + name] + lines[2:]) if out else ""


needs_diff = pytest.mark.skipif(shutil.which("diff") is None, reason="no diff command on this machine")


@needs_diff
@pytest.mark.parametrize(
    "text, edit",
    [
        (NAMED_CONF, ["--at", "acl trusted", "--add", "198.51.100.0/24", "--remove", "192.0.2.2"]),
        (NAMED_CONF, ["--at", 'view "inside" zone "example.com" allow-transfer', "--add", "192.0.2.54"]),
        (NAMED_CONF, ["--at", "options allow-query", "--add", "localhost"]),
        (ACL, ["--comments", "--remove", "192.0.2.1", "--add", "203.0.113.7"]),
        (CLEAN, ["--add", "192.0.2.3"]),
        (CLEAN.rstrip("\n"), ["--remove", "192.0.2.2"]),
    ],
    ids=["acl", "nested-zone", "one-line-list", "crlf-comments", "one-line", "no-line-feed"],
)
def test_dry_run_shows_the_diff_that_the_edit_makes_and_writes_nothing(tmp_path, text, edit):
    conf = write(tmp_path / "named.conf", text)
    copy = write(tmp_path / "edited.conf", text)
    before = os.stat(conf)
    dry = run("-i", "--dry-run", *edit, "-f", "named.conf", cwd=tmp_path)
    assert (dry.returncode, dry.stderr) == (1, b"")
    assert read(conf) == text
    after = os.stat(conf)
    assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns)
    assert sorted(os.listdir(tmp_path)) == ["edited.conf", "named.conf"]

    real = run("-i", *edit, "-f", copy)
    assert real.returncode == 0, real.stderr
    assert dry.stdout.decode() == system_diff(conf, copy, "named.conf")
    # And the diff is one that patch applies.
    if shutil.which("patch"):
        subprocess.run(["patch", "-s", "-p0"], input=dry.stdout, cwd=tmp_path, check=True, timeout=60)
        assert read(conf) == read(copy)


def test_dry_run_of_no_change_prints_nothing_and_exits_0(tmp_path):
    conf = write(tmp_path / "named.conf", NAMED_CONF)
    result = run("-i", "--dry-run", "--at", "acl trusted", "--remove", "10.9.9.9", "-f", conf)
    note = b"dnsarray: note: " + str(conf).encode() + b": '10.9.9.9' is not in acl trusted\n"
    assert (result.returncode, result.stdout, result.stderr) == (0, b"", note)


def test_dry_run_of_several_files_shows_each_change_and_refuses_all_or_nothing(tmp_path):
    first = write(tmp_path / "a.acl", CLEAN)
    unchanged = write(tmp_path / "b.acl", "{ 192.0.2.9; }\n")
    third = write(tmp_path / "c.acl", CLEAN)
    result = run("-i", "--dry-run", "--remove", "192.0.2.2", "-f", first, "-f", unchanged, "-f", third)
    assert result.returncode == 1
    out = result.stdout.decode()
    assert out.count("--- ") == 2 and "--- %s\n+++ %s\n" % (first, first) in out and unchanged not in out
    assert out.index(first) < out.index(third)

    # A file the edit cannot take: an error, and no diff of the others either.
    misread = write(tmp_path / "d.acl", "{ 192.0.2.1; { 192.0.2.2; } }\n")
    result = run("-i", "--dry-run", "--remove", "192.0.2.2", "-f", first, "-f", misread)
    assert (result.returncode, result.stdout) == (2, b"")
    assert b"nothing written" in result.stderr
    assert read(first) == CLEAN


@needs_diff
def test_dry_run_of_output_compares_with_the_file_it_would_replace(tmp_path):
    source = write(tmp_path / "in.acl", CLEAN)
    existing = write(tmp_path / "out.acl", "{ 192.0.2.1; }\n")
    result = run("--dry-run", "-f", source, "--add", "192.0.2.3", "-o", existing)
    assert result.returncode == 1
    assert read(existing) == "{ 192.0.2.1; }\n"
    wanted = write(tmp_path / "wanted", "{ 192.0.2.1; 192.0.2.2; 192.0.2.3; }\n")
    assert result.stdout.decode() == system_diff(existing, wanted, existing)

    same = run("--dry-run", "-f", source, "-o", write(tmp_path / "same.acl", CLEAN))
    assert (same.returncode, same.stdout) == (0, b"")

    # A file not there yet: the diff creates it, as patch reads it.
    new = str(tmp_path / "new.acl")
    result = run("--dry-run", "--list", "-f", source, "-o", new)
    assert result.returncode == 1 and not os.path.exists(new)
    assert result.stdout.decode() == "--- /dev/null\n+++ %s\n@@ -0,0 +1,2 @@\n+192.0.2.1\n+192.0.2.2\n" % new


@pytest.mark.parametrize(
    "args, message",
    [
        (["--dry-run", "{ a; }"], "needs one of them"),
        (["--dry-run", "-o", "-", "{ a; }"], "'-o -' names none"),
        (["--dry-run", "-o", "/dev/null", "{ a; }"], "/dev/null is not a regular file"),
        (["--dry-run", "-o", "/dev/stdout", "{ a; }"], "/dev/stdout is not a regular file"),
        (["--dry-run", "--check", "-o", "out", "{ a; }"], "it takes no '--check'"),
        (["--dry-run", "--contains", "a", "-o", "out", "{ a; }"], "it takes no '--contains'"),
    ],
)
def test_dry_run_usage_errors(tmp_path, args, message):
    result = run(*args, cwd=tmp_path)
    assert result.returncode == 2 and message in result.stderr.decode(), result.stderr
    assert os.listdir(tmp_path) == []


def test_files_checks_each_operand_as_a_file(tmp_path):
    clean = write(tmp_path / "clean.acl", CLEAN)
    joined = write(tmp_path / "joined.acl", JOINED)
    result = run("-F", "--check", clean, joined, "-")
    assert result.returncode == 1
    assert result.stdout.decode().splitlines() == [
        joined + ":1:12: two words joined: white space dropped between them"
    ]
    assert run("-F", "--check", clean, clean).returncode == 0
    # Each operand is read on its own, after any --file, in the order given.
    listed = run("-F", "--list", "-f", joined, clean, "--", "-")
    assert listed.stdout.decode().splitlines() == ["192.0.2.1192.0.2.2", "192.0.2.1", "192.0.2.2"]


def test_files_reports_an_unreadable_operand_and_checks_the_others(tmp_path):
    joined = write(tmp_path / "joined.acl", JOINED)
    result = run("-F", "--check", str(tmp_path / "absent.acl"), joined)
    assert result.returncode == 2
    assert b"absent.acl" in result.stderr and joined.encode() + b":1:12:" in result.stdout


def test_files_edits_each_operand_in_place(tmp_path):
    a = write(tmp_path / "a.acl", CLEAN)
    b = write(tmp_path / "b.acl", ACL)
    result = run("-F", "-i", "--comments", "--remove", "192.0.2.2", a, b)
    assert result.returncode == 0, result.stderr
    assert read(a) == "{ 192.0.2.1; }\n"
    assert read(b) == "# trusted hosts\r\n{\r\n\t192.0.2.1;   # gateway\r\n}\r\n"


def test_files_from_find_and_xargs(tmp_path):
    write(tmp_path / "a.acl", CLEAN)
    write(tmp_path / "b.acl", JOINED)
    found = subprocess.run(
        ["find", str(tmp_path), "-name", "*.acl", "-exec", TOOL, "-F", "--check", "{}", "+"],
        capture_output=True,
        timeout=60,
    )
    assert found.returncode == 1 and found.stdout.decode().count(":1:12:") == 1
    names = "\0".join(str(tmp_path / name) for name in ("a.acl", "b.acl")).encode()
    piped = subprocess.run(["xargs", "-0", TOOL, "-F", "--count"], input=names, capture_output=True, timeout=60)
    assert (piped.returncode, piped.stdout) == (0, b"3\n")


def test_text_operand_is_unchanged_without_files(tmp_path):
    write(tmp_path / "a", CLEAN)
    result = run("{ a; b; }")
    assert (result.returncode, result.stdout) == (0, b"{ a; b; }\n")
    two = run("a", "b")
    assert two.returncode == 2 and b"with --files, each operand is a file" in two.stderr
