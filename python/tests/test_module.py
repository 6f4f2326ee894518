# SPDX-License-Identifier: MIT
"""The module as a package: its version, its import without the library, and
the bad input that once misbehaved: limits past 2**64 - 1, the memory a
finding costs, and the findings block freed on every read."""
import os
import pathlib
import re
import subprocess
import sys
import ctypes
import tracemalloc

import pytest

import dnsarray
from dnsarray import DnsArray, Finding
from dnsarray._capi import _Finding, _NO_VALUE
from dnsarray._rules import _findings


def test_the_version_is_the_projects():
    assert re.fullmatch(r"\d+\.\d+\.\d+", dnsarray.__version__)
    for parent in pathlib.Path(dnsarray.__file__).resolve().parents:
        cmake = parent / "CMakeLists.txt"
        if cmake.is_file() and (parent / "python").is_dir():
            assert "VERSION %s\n" % dnsarray.__version__ in cmake.read_text()
            break


def test_without_the_library_import_says_what_to_install():
    environment = dict(os.environ, DNSARRAY_LIBRARY="/nonexistent/libdnsarray.so.0")
    child = "import dnsarray"
    result = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, env=environment)
    assert result.returncode != 0
    last = result.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: ")
    assert "/nonexistent/libdnsarray.so.0" in last and "libdnsarray0" in last
    caught = subprocess.run(
        [sys.executable, "-c", "try:\n import dnsarray\nexcept ImportError:\n print('caught')"],
        capture_output=True,
        text=True,
        env=environment,
    )
    assert caught.stdout == "caught\n"


@pytest.mark.parametrize(
    "limit, error",
    [
        (2**64, OverflowError),
        (2**64 + 1, OverflowError),
        (2**100, OverflowError),
        (-1, ValueError),
        (1.0, TypeError),
        (None, TypeError),
        (True, TypeError),
    ],
)
def test_limits_never_wrap(limit, error):
    for name in ("max_values", "max_value_bytes"):
        with pytest.raises(error):
            DnsArray("a; b", **{name: limit})
        with pytest.raises(error):
            DnsArray.read_checked("a; b", **{name: limit})
    array = DnsArray("x")
    with pytest.raises(error):
        array.read("a; b", max_values=limit)
    assert array.to_list() == ["x"]
    assert DnsArray("a; b", max_values=2**64 - 1).to_list() == ["a", "b"]  # the largest is no wrap


def test_a_finding_costs_little_memory():
    text = "{ " + "a b; " * 20_000 + "}"
    tracemalloc.start()
    try:
        array, findings = DnsArray.read_checked(text)
        used, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert len(findings) == 20_000
    # A Finding object and its numbers; the kind and the message are shared.
    assert used / len(findings) < 200
    assert len({id(f.message) for f in findings}) == 1 and len({id(f.kind) for f in findings}) == 1


def test_findings_are_read_field_by_field_from_the_block():
    # A block as a newer library might give it: a kind this module does not
    # know, no value, and numbers past 32 bits, so that a field read from the
    # wrong place or at the wrong width shows; a shift moves line 1 alone.
    rows = [(1, 3, 1, 4, 0), (1 << 30, 2**40 + 5, 2, 1, _NO_VALUE), (32, 9, 1, 2**33, 2**35)]
    block = (_Finding * len(rows))(*(_Finding(*row) for row in rows))
    pointer = ctypes.cast(block, ctypes.POINTER(_Finding))
    made = _findings(pointer, len(rows), "f.conf", 3)
    assert [(f.kind, f.offset, f.line, f.column, f.value, f.file) for f in made] == [
        ("joined_words", 6, 1, 7, 0, "f.conf"),
        (str(1 << 30), 2**40 + 8, 2, 1, None, "f.conf"),
        ("empty_value", 12, 1, 2**33 + 3, 2**35, "f.conf"),
    ]
    assert [f.message for f in made] == [Finding._from_c(row).message for row in block]
    assert _findings(pointer, 0) == []


def test_every_read_frees_its_findings(monkeypatch):
    freed = []
    real = dnsarray._capi._free
    monkeypatch.setattr(dnsarray._capi, "_free", lambda block: (freed.append(bool(block)), real(block)))
    array = DnsArray()
    for text in ("{ a b; }", "{ c; }", "{ d e; f g; }"):
        array.read(text)
    assert freed == [True, False, True]  # each block given back; none when no finding
    with pytest.raises(ValueError):
        array.read("x", max_values=-1)  # refused before the read: nothing to free
    assert len(freed) == 3


def test_finding_value_is_none_outside_any_value():
    _, findings = DnsArray.read_checked("} a; {")
    assert any(f.value is None for f in findings)
    assert all(f.value is None or 0 <= f.value < 2 for f in findings)
