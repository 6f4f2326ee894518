# SPDX-License-Identifier: MIT
"""Configuration files as they are found: a byte-order mark, CRLF line ends,
tabs and comments; statement files read, listed and edited by path."""
import errno
import json
import os
import shutil
import stat
import subprocess

import warnings

import pytest

import dnsarray
from dnsarray import EditError, ListPath, PathError, read_file

# Edited on another system: a BOM, CRLF, tabs, comments of every kind.
MESSY = (
    b"\xef\xbb\xbf{\r\n"
    b"\t192.0.2.1;\t# the old resolver\r\n"
    b"\tns1.example.net; // primary\r\n"
    b"  /* kept for now */ 2001:db8::53;\r\n"
    b"}\r\n"
)
VALUES = ["192.0.2.1", "ns1.example.net", "2001:db8::53"]

STATEMENTS = (
    b'acl "trusted" {\n'
    b"\t192.0.2.0/24;\n"
    b"\tlocalhost;\n"
    b"};\n"
    b"options {\n"
    b"\tallow-query { trusted; };  # who may ask\n"
    b"};\n"
    b'zone "example.com" { type primary; allow-transfer { none; }; };\n'
    b'zone "example.org" { type primary; allow-transfer { none; }; };\n'
)


def write(tmp_path, data, name="list.conf"):
    path = tmp_path / name
    path.write_bytes(data)
    return path


def test_a_messy_file_reads_as_a_person_reads_it(tmp_path):
    path = write(tmp_path, MESSY)
    array, findings = read_file(path)
    assert array.to_list() == VALUES
    assert findings == []
    for name in (str(path), os.fsencode(path)):  # every kind of file name
        assert read_file(name)[0] == array


def test_findings_say_file_line_and_column(tmp_path):
    path = write(tmp_path, b"{ a;\r\n  b c;\r\n  d }\r\n")
    array, findings = read_file(path)
    assert array.to_list() == ["a", "bc", "d"]
    assert [(f.kind, f.line, f.column) for f in findings] == [
        ("joined_words", 2, 4),
        ("missing_semicolon", 3, 4),
    ]
    assert all(f.file == str(path) for f in findings)
    assert str(findings[0]) == "%s:2:4: %s" % (path, findings[0].message)


def test_a_bom_is_dropped_under_every_rule(tmp_path):
    # Under the spaces-only rule the module drops it, and the places still
    # count the file's own bytes.
    path = write(tmp_path, b"\xef\xbb\xbf{ a b; }")
    array, findings = read_file(path, white_space="spaces", comments=False)
    assert array.to_list() == ["ab"]
    assert [(f.kind, f.offset, f.line, f.column) for f in findings] == [("joined_words", 6, 1, 7)]
    array, findings = read_file(path)
    assert array.to_list() == ["ab"] and findings[0].offset == 6


def test_file_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        read_file(tmp_path / "absent")
    with pytest.raises(IsADirectoryError):
        read_file(tmp_path)
    with pytest.raises(TypeError):
        read_file(write(tmp_path, b"a;"), comment=True)


def test_a_list_of_a_statement_file_by_path(tmp_path):
    path = write(tmp_path, STATEMENTS, "named.conf")
    array, findings = read_file(path, at="acl trusted")
    assert array.to_list() == ["192.0.2.0/24", "localhost"] and findings == []
    assert read_file(path, at="options allow-query")[0].to_list() == ["trusted"]
    assert read_file(path, at='zone "example.org" allow-transfer')[0].to_list() == ["none"]


@pytest.mark.parametrize(
    "at, error, mentions",
    [
        ("acl untrusted", PathError, "trusted"),  # none: the candidates are named
        ("zone allow-transfer", PathError, "example.org"),  # several
        ("options", PathError, ""),  # a block of statements, not a list
        ('acl "trusted', ValueError, ""),  # malformed
    ],
)
def test_paths_that_select_no_one_list(tmp_path, at, error, mentions):
    path = write(tmp_path, STATEMENTS, "named.conf")
    with pytest.raises(error) as caught:
        read_file(path, at=at)
    assert str(caught.value).startswith(str(path) + ": ")
    assert mentions in str(caught.value)
    assert isinstance(caught.value, (LookupError, ValueError))


def test_limits_of_a_statement_file(tmp_path):
    path = write(tmp_path, STATEMENTS, "named.conf")
    with pytest.raises(ValueError):
        read_file(path, at="acl trusted", max_values=1)
    with pytest.raises(OverflowError):
        read_file(path, at="acl trusted", max_depth=2**64)
    with pytest.raises(TypeError):
        read_file(path, at="acl trusted", comments=True)  # not a statement rule


def test_listing_the_paths(tmp_path):
    path = write(tmp_path, STATEMENTS, "named.conf")
    paths = dnsarray.list_paths(path)
    assert [p.path for p in paths] == [
        "acl trusted",
        "options allow-query",
        "zone example.com allow-transfer",
        "zone example.org allow-transfer",
    ]
    assert paths[1] == ListPath("options allow-query", 6, 2, paths[1].offset)
    assert STATEMENTS[paths[1].offset :].startswith(b"allow-query")
    for listed in paths:  # each path selects exactly its list
        read_file(path, at=listed.path)
    with pytest.raises(ValueError):
        dnsarray.list_paths(path, max_values=2)


def test_reading_every_list_in_one_read(tmp_path):
    text = STATEMENTS + b"acl x { !{ a;  b; }; c   d; \xff; };\nacl x { e; };\n"
    path = write(tmp_path, text, "named.conf")
    for pattern in (None, "**", "acl *", "zone ** allow-transfer", "acl x {1}"):
        lists = dnsarray.read_lists(path, pattern=pattern)
        blocks = dnsarray.select_blocks(path, pattern=pattern)
        assert [l.block for l in lists] == blocks, pattern
        for l in lists:  # each as read by its path
            array, _ = read_file(path, at=l.block.path)
            assert l.values == list(array), l.block.path
    every = dnsarray.read_lists(text=text)
    assert every[-3].values == ["!{ a; b; }", "c d", "\udcff"]
    assert every[-1] == dnsarray.ListValues(
        dnsarray.Block("acl x #2", every[-1].block.line, 1, every[-1].block.offset, "list", 1), ["e"]
    )
    with pytest.raises(ValueError, match="takes no #N"):
        dnsarray.read_lists(path, pattern="acl * #2")
    with pytest.raises(ValueError, match="stopped"):
        dnsarray.read_lists(path, max_values=1)


def test_listings_say_the_findings_they_read_past(tmp_path):
    # A brace never closed makes the acl a zone's: each listing warns, as the command says it with
    # status 1, and a clean file gives no warning.
    broken = write(
        tmp_path, b'zone "x" { also-notify { 192.0.2.9; };\nacl b { 192.0.2.7; };\n', "broken.conf"
    )
    for listing in (
        lambda: dnsarray.list_paths(broken),
        lambda: dnsarray.list_paths(broken, pattern="**"),
        lambda: dnsarray.select_blocks(broken),
        lambda: dnsarray.read_lists(broken),
    ):
        with pytest.warns(dnsarray.FindingWarning) as said:
            listed = listing()
        assert len(listed) == 2
        assert [w.message.finding.kind for w in said] == ["unbalanced_brace"]
        assert str(said[0].message).startswith(str(broken) + ":1:10: unbalanced brace")
    clean = write(tmp_path, STATEMENTS, "named.conf")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        dnsarray.list_paths(clean)
        dnsarray.read_lists(clean)


@pytest.mark.parametrize(
    "text, edits, edited",
    [
        ("{ a; b; } # acl", {"add": ["c"], "remove": ["a"]}, "{ b; c; } # acl"),
        ("{ a; A; b; }", {"remove": ["a"], "ignore_case": True}, "{ b; }"),
        ("{ a; b; }", {"add": ["b", "c"], "add_if_absent": True}, "{ a; b; c; }"),
        ("{ a; b; a; }", {"unique": True}, "{ a; b; }"),
        (b"{ a;\r\n\tb; }\r\n", {"add": [b"c"]}, b"{ a;\r\n\tb;\r\n\tc; }\r\n"),  # a line each, as it stood
    ],
)
def test_editing_a_text_keeps_its_layout(text, edits, edited):
    assert dnsarray.edit_text(text, white_space="ascii", comments=True, **edits) == edited


def test_create_makes_a_missing_list_in_its_block():
    conf = 'zone "b" {\r\n\ttype primary;\r\n};\r\n'
    made = dnsarray.edit_text(conf, at="zone b also-notify", add=["192.0.2.10"], create=True)
    assert made == 'zone "b" {\r\n\ttype primary;\r\n\talso-notify { 192.0.2.10; };\r\n};\r\n'
    with pytest.raises(dnsarray.PathError):
        dnsarray.edit_text(conf, at="zone c also-notify", add=["192.0.2.10"], create=True)
    with pytest.raises(ValueError):
        dnsarray.edit_text("{ }", add=["x"], create=True)


ZONES = (
    'options {\r\n\tdirectory "/var";\r\n};\r\n'
    'zone "A.example" IN {\r\n\ttype secondary;\r\n\talso-notify { 192.0.2.7; }; # old\r\n};\r\n'
    'zone "b.example" {\r\n\ttype primary; // none yet\r\n};\r\n'
    'view "inside" {\r\n\tzone "c.example" {\r\n\t\ttype primary;\r\n\t};\r\n};\r\n'
)


def test_create_under_a_pattern_is_each_zone_created_in_turn():
    # One call for every zone, the one that has the list edited: the same
    # text as one create per zone.
    each = [
        "zone A.example IN also-notify",
        "zone b.example also-notify",
        "view inside zone c.example also-notify",
    ]
    one_at_a_time = ZONES
    for path in each:
        one_at_a_time = dnsarray.edit_text(one_at_a_time, at=path, add=["192.0.2.10"], create=True)
    for at in (["** zone ** also-notify"], each):
        made, reports = dnsarray.edit_text_report(
            ZONES, at=at, add=["192.0.2.10"], add_if_absent=True, create=True
        )
        assert made == one_at_a_time
        assert sum(r.lists for r in reports) == 3 and sum(r.added for r in reports) == 3
        again, _ = dnsarray.edit_text_report(made, at=at, add=["192.0.2.10"], add_if_absent=True, create=True)
        assert again == made
    with pytest.raises(dnsarray.PathError):  # one missing block: nothing made
        dnsarray.edit_text_report(
            ZONES, at=["** zone ** also-notify", "zone d also-notify"], add=["x"], create=True
        )
    with pytest.raises(ValueError):
        dnsarray.edit_text_report("{ }", add=["x"], create=True)


@pytest.mark.parametrize("at", [None, "acl a"])
def test_ignore_case_folds_every_letter_and_nothing_else(at):
    # Each letter in values the hash takes in different words, the list in one
    # case and the removals in the other; bytes 0x20 apart that are not letters
    # stay apart.
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    held = [
        shape.replace("@", c if i % 2 == 0 else c.lower())
        for i, c in enumerate(letters)
        for shape in ("@", "ns@-1", "host-@.example")
    ]
    removed = [v.swapcase() for v in held] + ["`", "~", "|"]
    kept = "@; ^; \\; "
    text = "{ " + "".join(v + "; " for v in held) + kept + "}"
    if at is not None:
        text = "acl a " + text + ";"
    edited = dnsarray.edit_text(text, at=at, remove=removed, ignore_case=True)
    assert edited == ("{ " + kept + "}" if at is None else "acl a { " + kept + "};")


def test_edit_reports_count_matches_by_word_and_misses():
    conf = 'zone "lab.example" { allow-transfer { "lab"; key k; 192.0.2.1 port 53; }; };\nacl x { 192.0.2.70; };\n'
    text, (report,) = dnsarray.edit_text_report(
        conf, at="zone lab.example allow-transfer", remove=["lab", 'key "k"', "192.0.2.1", "192.0.2.7"]
    )
    assert text == 'zone "lab.example" { allow-transfer { }; };\nacl x { 192.0.2.70; };\n'
    assert report == dnsarray.EditReport("zone lab.example allow-transfer", 1, 3, 0, 1)
    # Several paths and a pattern in one run; a bare list compares bytes.
    text, reports = dnsarray.edit_text_report(conf, at=["** allow-transfer", "acl x"], add=["10.0.0.1"])
    assert [(r.lists, r.added) for r in reports] == [(1, 1), (1, 1)]
    assert text.count("10.0.0.1") == 2
    with pytest.raises(dnsarray.PathError):
        dnsarray.edit_text_report(conf, at=["acl x", "acl y"], add=["10.0.0.1"])
    text, (report,) = dnsarray.edit_text_report('{ "lab"; }', remove=["lab"])
    assert (text, report.removed, report.unmatched) == ('{ "lab"; }', 0, 1)


def test_edits_refused_leave_the_text(tmp_path):
    with pytest.raises(EditError) as caught:
        dnsarray.edit_text("{ a; } b; }", add=["c"])
    assert caught.value.finding is not None and caught.value.finding.kind == "outside_braces"
    with pytest.raises(ValueError):
        dnsarray.edit_text("{ a; }", add=["x\0y"])
    with pytest.raises(TypeError):
        dnsarray.edit_text("{ a; }", add=[5])
    with pytest.raises(TypeError):
        dnsarray.edit_text("{ a; }", add="ab")  # one string is not a list of values


def test_editing_a_file_in_place(tmp_path):
    path = write(tmp_path, STATEMENTS, "named.conf")
    path.chmod(0o640)
    link = tmp_path / "link.conf"
    link.symlink_to(path.name)
    assert dnsarray.edit_file(link, at="zone example.com allow-transfer", add=["192.0.2.2"], remove=["none"])
    assert link.is_symlink()  # the link stays; its target was replaced
    data = path.read_bytes()
    assert data == STATEMENTS.replace(
        b'"example.com" { type primary; allow-transfer { none; }',
        b'"example.com" { type primary; allow-transfer { 192.0.2.2; }',
    )
    assert stat.S_IMODE(path.stat().st_mode) == 0o640
    assert not dnsarray.edit_file(path, at="acl trusted", add=["localhost"], add_if_absent=True)  # no change
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link.conf", "named.conf"]  # nothing left over


def test_a_file_edit_keeps_the_acl_and_extended_attributes(tmp_path):
    # group::--- with group:daemon:r-- shows the mask r-- in the group bits: a
    # copy that kept the bits and lost the ACL would open the file to its group.
    if shutil.which("setfacl") is None or shutil.which("getfacl") is None:
        pytest.skip("setfacl and getfacl (package acl) are not installed")
    path = write(tmp_path, STATEMENTS, "secret.conf")
    path.chmod(0o600)
    if subprocess.run(["setfacl", "-m", "g::---,g:daemon:r--", str(path)]).returncode != 0:
        pytest.skip("this file system takes no ACL")
    try:
        os.setxattr(path, "user.origin", b"kept")
        user_xattrs = True
    except OSError:
        user_xattrs = False

    def acl():
        return subprocess.run(["getfacl", "-cp", str(path)], capture_output=True, check=True).stdout

    before, mode = acl(), stat.S_IMODE(path.stat().st_mode)
    assert dnsarray.edit_file(path, at="acl trusted", add=["192.0.2.9"])
    assert b"192.0.2.9;" in path.read_bytes()
    assert acl() == before
    assert stat.S_IMODE(path.stat().st_mode) == mode
    if user_xattrs:
        assert os.getxattr(path, "user.origin") == b"kept"


def test_a_refused_file_edit_leaves_the_file(tmp_path):
    path = write(tmp_path, b"{ a; } } # stray\n")
    with pytest.raises(EditError) as caught:
        dnsarray.edit_file(path, add=["b"])
    assert str(caught.value).startswith(str(path) + ": ")
    assert path.read_bytes() == b"{ a; } } # stray\n"
    path = write(tmp_path, STATEMENTS, "named.conf")
    with pytest.raises(PathError):
        dnsarray.edit_file(path, at="zone allow-transfer", add=["b"])
    assert path.read_bytes() == STATEMENTS
    assert sorted(p.name for p in tmp_path.iterdir()) == ["list.conf", "named.conf"]


LONG = b"{\n" + b"".join(b"\tv%d;\n" % i for i in range(10)) + b"}\n"


def system_diff(before, after, name):
    """What `diff -u` prints from the file `before` to `after`, headed by `name`."""
    out = subprocess.run(["diff", "-u", str(before), str(after)], capture_output=True).stdout.decode()
    return "\n".join(["--- " + name, "+++ " + name] + out.split("\n")[2:]) if out else ""


@pytest.mark.skipif(shutil.which("diff") is None, reason="no diff command on this machine")
@pytest.mark.parametrize(
    "data, edit",
    [
        (STATEMENTS, {"at": "acl trusted", "add": ["192.0.2.9"], "remove": ["localhost"]}),
        (STATEMENTS, {"at": "zone example.org allow-transfer", "add": ["192.0.2.2"], "remove": ["none"]}),
        (STATEMENTS + b"# the last line, with no line feed", {"at": "acl trusted", "remove": ["localhost"]}),
        (MESSY, {"remove": ["ns1.example.net"], "add": ["192.0.2.53"]}),
        (b"{\n\ta;\n\ta;\n\ta;\n\tb;\n}\n", {"unique": True}),  # equal lines: diff's choice
        (b"{ a; b; }", {"add": ["c"]}),
        (b"", {"add": ["a"]}),  # from no line at all
        (LONG, {"remove": ["v3"], "add": ["new"]}),  # six lines between: one hunk
        (LONG, {"remove": ["v2"], "add": ["new"]}),  # seven: two
    ],
    ids=[
        "acl",
        "zone",
        "no-line-feed",
        "crlf-bom-comments",
        "equal-lines",
        "one-line",
        "empty",
        "one-hunk",
        "two-hunks",
    ],
)
def test_a_dry_run_gives_the_diff_of_the_edit_and_writes_nothing(tmp_path, data, edit):
    path = write(tmp_path, data, "named.conf")
    before = path.stat()
    diff = dnsarray.edit_file(path, dry_run=True, **edit)
    assert path.read_bytes() == data
    assert (path.stat().st_ino, path.stat().st_mtime_ns) == (before.st_ino, before.st_mtime_ns)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["named.conf"]
    edited = write(tmp_path, data, "edited.conf")
    assert dnsarray.edit_file(edited, **edit)
    assert diff == system_diff(path, edited, str(path))


def test_a_dry_run_of_no_change_is_empty_and_its_errors_are_the_edits(tmp_path):
    path = write(tmp_path, STATEMENTS, "named.conf")
    assert (
        dnsarray.edit_file(path, at="acl trusted", add=["localhost"], add_if_absent=True, dry_run=True) == ""
    )
    with pytest.raises(PathError):
        dnsarray.edit_file(path, at="zone allow-transfer", add=["b"], dry_run=True)
    stray = write(tmp_path, b"{ a; } } # stray\n")
    with pytest.raises(EditError) as caught:
        dnsarray.edit_file(stray, add=["b"], dry_run=True)
    assert caught.value.finding.kind == "unbalanced_brace" and str(caught.value).startswith(str(stray) + ": ")
    assert path.read_bytes() == STATEMENTS and stray.read_bytes() == b"{ a; } } # stray\n"


def test_findings_are_frozen_and_hashable(tmp_path):
    import copy
    import pickle

    path = write(tmp_path, b"{ a b; c d; }\n")
    _, findings = read_file(path)
    again = read_file(path)[1]
    assert len(findings) == 2 and set(findings) == set(again) and len(set(findings + again)) == 2
    counted = {finding: 1 for finding in findings}
    assert counted[again[0]] == 1
    assert hash(findings[0]) != hash(findings[1])
    with pytest.raises(AttributeError):
        findings[0].line = 9
    with pytest.raises(AttributeError):
        del findings[0].file
    assert pickle.loads(pickle.dumps(findings[0])) == findings[0] == copy.copy(findings[0])
    assert findings[0].file == str(path)


# The whole-file check: the rows of the C++ table that matter most, the same
# findings at the same places with the same messages.
@pytest.mark.parametrize(
    "text, found",
    [
        (b'controls {\n  inet 127.0.0.1 allow { localhost; } keys { "k"; };\n};\n', []),
        (b'options {\n  response-policy { zone "rpz"; } break-dnssec yes;\n};\n', []),
        (b"acl a { };\nacl b { /* none */ };\n", []),
        (
            b"options {\n  recursion yes\n  allow-query { any; };\n};\n",
            [("run_on_statement", 2, 16, "a ';' likely missing after `recursion yes`")],
        ),
        (
            b"acl a { 192.0.2.1 192.0.2.2; };",
            [("joined_addresses", 1, 18, "`192.0.2.1 192.0.2.2` holds two addresses")],
        ),
        (
            b'options {\n  directory "/var";\n',
            [("unbalanced_brace", 1, 9, "the { of options at 1:9 is never closed")],
        ),
    ],
)
def test_the_whole_file_check(tmp_path, text, found):
    path = write(tmp_path, text, "named.conf")
    for findings, file in (
        (dnsarray.check_statements(path), str(path)),
        (dnsarray.check_statements(text=text), None),
    ):
        assert [(f.kind, f.line, f.column) for f in findings] == [row[:3] for row in found]
        for finding, row in zip(findings, found):
            assert row[3] in finding.message and finding.file == file


def test_nested_lists_patterns_and_texts():
    conf = (
        'acl "x" { !{ 10.1.5.10; 10.1.5.11; }; 10.0.0.0/8; };\n'
        'view "in" { zone "A.example" IN { also-notify { 192.0.2.1; }; }; };\n'
        'key "k" { secret "c2VjcmV0"; };\n'
    )
    array, findings = read_file(text=conf, at="acl x")
    assert list(array) == ["!{ 10.1.5.10; 10.1.5.11; }", "10.0.0.0/8"] and findings == []
    assert list(read_file(text=conf, at="acl x {1}")[0]) == ["10.1.5.10", "10.1.5.11"]
    assert list(read_file(text=conf, at="view in zone a.example also-notify")[0]) == ["192.0.2.1"]
    assert [p.path for p in dnsarray.list_paths(text=conf)] == [
        "acl x",
        "acl x {1}",
        "view in zone A.example IN also-notify",
    ]
    assert [p.path for p in dnsarray.list_paths(text=conf, pattern="** also-notify")] == [
        "view in zone A.example IN also-notify"
    ]
    blocks = dnsarray.select_blocks(text=conf, statements=True)
    assert [(b.path, b.kind, b.elements) for b in blocks] == [
        ("acl x", "list", 2),
        ("acl x {1}", "list", 2),
        ("view in", "statements", 1),
        ("view in zone A.example IN", "statements", 1),
        ("view in zone A.example IN also-notify", "list", 1),
        ("key k", "statements", 1),
    ]
    with pytest.raises(ValueError, match="takes no #N"):
        dnsarray.select_blocks(text=conf, pattern="acl * #1")
    with pytest.raises(TypeError):
        dnsarray.list_paths()


def include_tree(tmp_path, files):
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    return tmp_path / "named.conf"


def test_includes_are_followed_as_the_command_follows_them(tmp_path):
    main = include_tree(
        tmp_path,
        {
            "named.conf": 'acl a { 192.0.2.1; };\ninclude "zones.conf";\n',
            "zones.conf": 'zone "z" { also-notify { 192.0.2.2; }; };\n',
        },
    )
    zones = str(tmp_path / "zones.conf")
    assert dnsarray.list_paths(main, includes=True) == [
        dnsarray.FileListPath(str(main), "acl a", 1, 1, 0),
        dnsarray.FileListPath(zones, "zone z also-notify", 1, 12, 11),
    ]
    array, findings = read_file(main, at="zone z also-notify", includes=True)
    assert list(array) == ["192.0.2.2"] and findings == []
    with pytest.raises(PathError, match="no list at `zone z also-notify`"):
        read_file(main, at="zone z also-notify")  # the file alone, as before
    # One list is read: a pattern whose lists stand in two files is refused, never one file's given.
    with pytest.raises(PathError, match="selects lists in .*named.conf and .*zones.conf"):
        read_file(main, at="** *", includes=True)
    assert list(read_file(main, at="** also-notify", includes=True)[0]) == ["192.0.2.2"]
    # The list is edited in the file that holds it; the main file is kept.
    assert dnsarray.edit_file(main, at="zone z also-notify", add=["192.0.2.9"], includes=True)
    assert (tmp_path / "zones.conf").read_text() == 'zone "z" { also-notify { 192.0.2.2; 192.0.2.9; }; };\n'
    assert main.read_text() == 'acl a { 192.0.2.1; };\ninclude "zones.conf";\n'


@pytest.mark.parametrize(
    "files, error",
    [
        ({"named.conf": 'include "zones.conf";\n', "zones.conf": 'include "named.conf";\n'}, "a cycle"),
        ({"named.conf": 'acl a { x; };\ninclude "gone.conf";\n'}, "include 'gone.conf': No such file"),
    ],
)
def test_a_cycle_or_a_missing_file_reads_and_edits_nothing(tmp_path, files, error):
    main = include_tree(tmp_path, files)
    before = {name: (tmp_path / name).read_text() for name in files}
    with pytest.raises(OSError, match=error):
        read_file(main, at="acl a", includes=True)
    with pytest.raises(OSError, match=error):
        dnsarray.edit_file(main, at="acl a", add=["y"], includes=True)
    assert {name: (tmp_path / name).read_text() for name in files} == before


def test_a_file_outside_the_root_is_not_followed_and_said(tmp_path):
    (tmp_path / "far").mkdir()
    (tmp_path / "far" / "far.conf").write_text("acl far { 192.0.2.9; };\n")
    main = include_tree(tmp_path / "far", {"named.conf": 'include "%s";\n' % (tmp_path / "far" / "far.conf")})
    (tmp_path / "near").mkdir()
    near = include_tree(
        tmp_path / "near", {"named.conf": 'include "%s";\n' % (tmp_path / "far" / "far.conf")}
    )
    assert [p.path for p in dnsarray.list_paths(main, includes=True)] == ["acl far"]
    with pytest.warns(
        UserWarning, match="is outside .*, not followed; name a folder that holds it with root="
    ):
        with pytest.raises(PathError):
            dnsarray.edit_file(near, at="acl far", add=["x"], includes=True)
    assert (tmp_path / "far" / "far.conf").read_text() == "acl far { 192.0.2.9; };\n"
    assert dnsarray.edit_file(near, at="acl far", add=["x"], includes=True, root=tmp_path)
    assert (tmp_path / "far" / "far.conf").read_text() == "acl far { 192.0.2.9; x; };\n"


def test_a_bulk_edit_that_fails_on_its_last_list_leaves_every_file(tmp_path):
    files = {
        "named.conf": 'include "a.conf";\ninclude "b.conf";\n',
        "a.conf": "acl a { y; };\n",
        "b.conf": "acl b { y; };\noptions {\n",
    }
    main = include_tree(tmp_path, files)
    with pytest.raises(EditError, match="b.conf: 2:9: unbalanced brace"):
        dnsarray.edit_file(main, at=["acl a", "acl b"], add=["x"], includes=True)
    assert {name: (tmp_path / name).read_text() for name in files} == files
    # Several paths of one file in one replacement, without includes too.
    (tmp_path / "one.conf").write_text("acl a { y; };\nacl b { y; };\n")
    assert dnsarray.edit_file(tmp_path / "one.conf", at=["acl a", "acl *"], add=["x"], add_if_absent=True)
    assert (tmp_path / "one.conf").read_text() == "acl a { y; x; };\nacl b { y; x; };\n"


COMMAND = os.environ.get("DNSARRAY_COMMAND")

# A tree with a view's zones in an included file, CRLF and comments: each row
# a command line and the Python call that must give the same answer.
TREE = {
    "named.conf": '// include "not.conf";\r\noptions { allow-query { any; }; };\r\n'
    'view "in" {\r\n\tinclude "zones/in.conf";\r\n};\r\ninclude "zones/out.conf";\r\n',
    "zones/in.conf": 'zone "a.example" {\n\ttype secondary;\n\talso-notify { 192.0.2.1; 192.0.2.2; };\n};\n',
    "zones/out.conf": 'zone "b.example" IN { also-notify { 192.0.2.1; }; };\n',
}


def run_command(*args):
    done = subprocess.run([COMMAND, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


@pytest.mark.skipif(COMMAND is None, reason="DNSARRAY_COMMAND names no build of the command")
def test_the_command_and_python_agree_on_include_trees(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    os.mkdir("zones")
    for name, text in TREE.items():
        with open(name, "w", newline="") as stream:
            stream.write(text)
    rc, out, _ = run_command("--paths", "--json", "-f", "named.conf")
    listed = [(p["file"], p["path"], p["line"], p["column"]) for p in map(json.loads, out.splitlines())]
    assert rc == 0 and listed == [
        (p.file, p.path, p.line, p.column) for p in dnsarray.list_paths("named.conf", includes=True)
    ]
    assert [row[0] for row in listed] == ["named.conf", "zones/in.conf", "zones/out.conf"]
    for path in ["zone a.example also-notify", "zone b.example also-notify", "options allow-query"]:
        rc, out, _ = run_command("--at", path, "--list", "-f", "named.conf")
        assert rc == 0 and out.splitlines() == list(read_file("named.conf", at=path, includes=True)[0]), path
    edit = ["--at", "** also-notify", "-r", "192.0.2.1", "-a", "192.0.2.9", "--if-absent"]
    rc, out, _ = run_command("-i", "--dry-run", *edit, "-f", "named.conf")
    assert rc == 1 and out == dnsarray.edit_file(
        "named.conf",
        at="** also-notify",
        remove=["192.0.2.1"],
        add=["192.0.2.9"],
        add_if_absent=True,
        includes=True,
        dry_run=True,
    )
    assert "--- zones/in.conf\n" in out and "--- zones/out.conf\n" in out
    with open("zones/out.conf", "w") as stream:
        stream.write('zone "b.example" {\n\ttype secondary\n\talso-notify { 192.0.2.1; };\n};\n')
    rc, out, _ = run_command("--check", "-f", "named.conf")
    found = [str(f) + "\n" for f in dnsarray.check_statements("named.conf", includes=True)]
    assert rc == 1 and out.startswith("zones/out.conf:2:16: ") and out == "".join(found)
    # The same refusals, in the same words.
    with open("zones/out.conf", "a") as stream:
        stream.write('include "named.conf";\ninclude "gone.conf";\n')
    rc, _, err = run_command("-i", *edit, "-f", "named.conf")
    assert rc == 2 and err.startswith(
        "dnsarray: zones/out.conf:5:1: include 'named.conf': named.conf leads back"
    )
    with pytest.raises(OSError) as raised:
        dnsarray.edit_file("named.conf", at="** also-notify", add=["x"], includes=True)
    assert (
        raised.value.errno == errno.ELOOP and err == "dnsarray: %s; nothing written\n" % raised.value.strerror
    )
    assert {name: open(name, newline="").read() for name in TREE}["zones/in.conf"] == TREE["zones/in.conf"]


@pytest.mark.skipif(COMMAND is None, reason="DNSARRAY_COMMAND names no build of the command")
def test_a_file_included_in_a_block_stands_there_for_both(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    os.mkdir("zones")
    for name, text in TREE.items():
        with open(name, "w", newline="") as stream:
            stream.write(text)
    rc, out, _ = run_command("--paths", "-f", "named.conf")
    assert rc == 0 and "zones/in.conf:3:2: view in zone a.example also-notify\n" in out
    patterns = {
        "zone * also-notify": [],
        "** zone ** also-notify": ["view in zone a.example also-notify", "zone b.example IN also-notify"],
        "view in **": ["view in zone a.example also-notify"],
        "view IN zone A.example *": ["view in zone a.example also-notify"],
    }
    for pattern, paths in patterns.items():
        rc, out, _ = run_command("--paths", "--json", "--at", pattern, "-f", "named.conf")
        listed = [(p["file"], p["path"], p["line"], p["column"]) for p in map(json.loads, out.splitlines())]
        assert rc == 0 and listed == [
            (p.file, p.path, p.line, p.column)
            for p in dnsarray.list_paths("named.conf", pattern=pattern, includes=True)
        ], pattern
        assert [row[1] for row in listed] == paths, pattern
    rc, out, _ = run_command("--at", "view in zone a.example also-notify", "--list", "-f", "named.conf")
    read = read_file("named.conf", at="view in zone a.example also-notify", includes=True)[0]
    assert rc == 0 and out.splitlines() == list(read) == ["192.0.2.1", "192.0.2.2"]
    for at in [
        ["view in **"],
        ["** zone ** also-notify", "view * zone * also-notify"],
        ["zone * IN also-notify"],
    ]:
        edit = [word for path in at for word in ("--at", path)] + ["-r", "192.0.2.1", "-a", "192.0.2.9"]
        rc, out, _ = run_command("-i", "--dry-run", *edit, "-f", "named.conf")
        diff = dnsarray.edit_file(
            "named.conf", at=at, remove=["192.0.2.1"], add=["192.0.2.9"], includes=True, dry_run=True
        )
        assert rc == (1 if out else 0) and out == diff, at
        assert ("--- zones/in.conf\n" in out) == (at != ["zone * IN also-notify"]), at
    # One file included in two views stands in both.
    with open("two.conf", "w") as stream:
        stream.write('view "a" { include "zones/in.conf"; };\nview "b" { include "zones/in.conf"; };\n')
    rc, out, _ = run_command("--paths", "--json", "-f", "two.conf")
    listed = [(p["file"], p["path"]) for p in map(json.loads, out.splitlines())]
    assert rc == 0 and listed == [(p.file, p.path) for p in dnsarray.list_paths("two.conf", includes=True)]
    assert [row[1] for row in listed] == [
        "view a zone a.example also-notify",
        "view b zone a.example also-notify",
    ]
    rc, out, _ = run_command("--at", "view b zone a.example also-notify", "-f", "two.conf")
    read = read_file("two.conf", at="view b zone a.example also-notify", includes=True)[0]
    assert rc == 0 and out == "{ 192.0.2.1; 192.0.2.2; }\n" and list(read) == ["192.0.2.1", "192.0.2.2"]
    # A list that includes a file: the read says so, the edit refuses, alike.
    with open("named.conf", "a", newline="") as stream:
        stream.write('acl x { 127.0.0.1; include "more.acl"; };\r\n')
    with open("more.acl", "w") as stream:
        stream.write("10.0.0.1;\n10.0.0.2;\n")
    rc, out, err = run_command("--at", "acl x", "-f", "named.conf")
    assert rc == 1 and out == "{ 127.0.0.1; }\n" and "includes more.acl" in err
    with pytest.raises(dnsarray.PathError, match="includes more.acl"):
        read_file("named.conf", at="acl x", includes=True)
    rc, _, err = run_command("-i", "--at", "acl *", "-a", "x", "-f", "named.conf")
    with pytest.raises(dnsarray.EditError) as refused:
        dnsarray.edit_file("named.conf", at="acl *", add=["x"], includes=True)
    assert rc == 2 and err == "dnsarray: %s\n" % refused.value
