# SPDX-License-Identifier: MIT
"""The Python module against the library it loads (DNSARRAY_LIBRARY, or the
installed libdnsarray.so.0)."""
import copy
import doctest
import inspect
import os
import subprocess
import sys
import textwrap

import pytest

import dnsarray
from dnsarray import DnsArray, Finding, ReadError, _capi

# The rules and findings came with 0.3.0; an older library lacks them.
needs_rules = pytest.mark.skipif(
    isinstance(_capi._c.dnsarray_read_checked, _capi._Missing), reason="the library has no reading rules"
)

EXAMPLE = "{ 192.0.2.0/24; !203.0.113.7; # blocked host\n localhost; }"


@pytest.mark.parametrize(
    "text, values",
    [
        (None, []),
        ("", []),
        ("{ a; b; }", ["a", "b"]),
        (";;a;;;b;;", ["a", "b"]),
        ("{ a b; }", ["ab"]),
        (b"{ x\0y; z; }", ["x\0y", "z"]),  # bytes keep their NUL: the length is passed
        ("{ é; }", ["é"]),
        (EXAMPLE, ["192.0.2.0/24", "!203.0.113.7", "#blockedhost\nlocalhost"]),
    ],
)
def test_reads_the_text_form(text, values):
    array = DnsArray(text)
    assert array.to_list() == values
    assert len(array) == len(values)
    assert list(array) == values


def test_values_are_taken_as_they_are():
    values = ["a b", "{c}", "", "d;e", "a\0b", b"\xff\xfe", bytearray(b"ba"), memoryview(b"mv")]
    array = DnsArray.from_values(values)
    assert array.to_bytes_list() == [v.encode() if isinstance(v, str) else bytes(v) for v in values]
    assert DnsArray.from_values(iter(["x", "y"])).to_list() == ["x", "y"]  # any iterable, one pass
    assert DnsArray.from_values([]) == DnsArray()


@pytest.mark.parametrize("bad", [5, None, 1.5, ["x"]])
def test_values_are_str_or_bytes(bad):
    array = DnsArray("a")
    for call in (array.add, array.remove, array.__contains__, lambda v: DnsArray.from_values([v])):
        with pytest.raises(TypeError):
            call(bad)
    with pytest.raises(TypeError):
        DnsArray(bad if bad is not None else 5)
    assert array.to_list() == ["a"]  # nothing changed


def test_from_values_refuses_one_string():
    for one in ("ab", b"ab"):
        with pytest.raises(TypeError):
            DnsArray.from_values(one)


def test_editing():
    array = DnsArray("{ x; a; x; }")
    assert array.add("x") is None
    array.add(b"")
    assert array.to_list() == ["x", "a", "x", "x", ""]
    assert array.remove("x") == 3
    assert array.remove("x") == 0
    assert array.remove(b"") == 1
    assert array.to_list() == ["a"]
    array.clear()
    assert len(array) == 0 and array.to_list() == []
    array.add("again")  # still usable
    assert array.to_list() == ["again"]


def test_membership_and_equality_are_byte_for_byte():
    array = DnsArray.from_values(["a\0b", "A", "é"])
    assert "a\0b" in array and b"a\0b" in array
    assert "a" not in array  # a prefix, up to the NUL, is no match
    assert "a" not in DnsArray("A")
    assert "é".encode() in array and "é" in array
    assert array == DnsArray.from_values([b"a\0b", b"A", "é".encode()])
    assert array != DnsArray.from_values(["a\0c", "A", "é"])
    assert array != DnsArray.from_values(["A", "a\0b", "é"])  # order counts
    assert DnsArray() == DnsArray("")
    assert (array == ["a\0b", "A", "é"]) is False  # no other type is equal
    with pytest.raises(TypeError):
        hash(array)


def test_copy_is_independent():
    array = DnsArray("a;b")
    for duplicate in (array.copy(), copy.copy(array), copy.deepcopy(array)):
        assert duplicate == array and duplicate is not array
        duplicate.add("c")
        assert array.to_list() == ["a", "b"]


def test_remove_duplicates_keeps_the_first_of_each():
    array = DnsArray.from_values(["b", "a", "b", "a", "c", "", "", "a\0x", "a\0y", "a\0x"])
    assert array.remove_duplicates() == 4
    assert array.to_list() == ["b", "a", "c", "", "a\0x", "a\0y"]
    assert array.remove_duplicates() == 0


def test_iteration_is_lazy_and_refuses_a_change():
    array = DnsArray("a;b;c")
    walk = iter(array)
    assert next(walk) == "a"
    assert next(walk) == "b"
    array.add("d")
    with pytest.raises(RuntimeError):
        next(walk)
    walk = iter(array)
    assert next(walk) == "a"
    array.remove("b")  # an erased element must not be read through the cursor
    with pytest.raises(RuntimeError):
        next(walk)
    assert [v for v in array] == ["a", "c", "d"]
    assert list(DnsArray()) == []


def test_written_form_and_repr():
    array = DnsArray.from_values(["ns1.example.net", "2001:db8::53"])
    assert str(array) == "{ ns1.example.net; 2001:db8::53; }"
    assert bytes(array) == b"{ ns1.example.net; 2001:db8::53; }"
    assert str(DnsArray()) == "{ }"
    assert bytes(DnsArray.from_values([b"x\0y", b"\xff"])) == b"{ x; \xff; }"  # up to a NUL, as written
    for values in ([], ["a", ""], ["a b;{}", "x\0y", "é"], [b"\xff\x80", b"\xc3"]):
        array = DnsArray.from_values(values)
        again = eval(repr(array), {"DnsArray": DnsArray})
        assert again == array
        assert again.to_bytes_list() == array.to_bytes_list()


def test_every_byte_survives():
    every = bytes(range(256))
    array = DnsArray.from_values([every, every[::-1], b"\0"])
    assert array.to_bytes_list() == [every, every[::-1], b"\0"]
    assert every in array
    # str values decode with surrogateescape and encode back to the same bytes.
    as_text = array.to_list()[0]
    assert as_text.encode("utf-8", "surrogateescape") == every
    assert as_text in array
    assert DnsArray.from_values([as_text]).to_bytes_list() == [every]


def test_a_non_utf8_value():
    array = DnsArray(b"{ caf\xe9; ok; }")  # Latin-1, as old files hold
    assert array.to_bytes_list() == [b"caf\xe9", b"ok"]
    assert array.to_list() == ["caf\udce9", "ok"]
    assert "caf\udce9" in array and b"caf\xe9" in array
    assert "café" not in array
    assert str(array) == "{ caf\udce9; ok; }"
    with pytest.raises(ValueError):  # a lone surrogate that stands for no byte
        array.add("\ud800")


def test_a_nul_inside_a_value():
    array = DnsArray.from_values(["a\0b"])
    assert array.to_bytes_list() == [b"a\0b"]
    assert "a\0b" in array and "a" not in array
    assert array.remove("a") == 0 and array.remove("a\0b") == 1


@needs_rules
@pytest.mark.parametrize(
    "rules, values, findings",
    [
        (
            {},
            ["192.0.2.0/24", "!203.0.113.7", "#blockedhost\nlocalhost"],
            [
                ("comment_like", 1, 31),  # the '#'
                ("joined_words", 1, 32),  # "# blocked"
                ("joined_words", 1, 40),  # "blocked host"
                ("white_space_in_value", 1, 45),  # the line end
                ("joined_words", 2, 1),  # the space before "localhost"
            ],
        ),
        (
            {"white_space": "ascii"},
            ["192.0.2.0/24", "!203.0.113.7", "#blockedhostlocalhost"],
            [
                ("comment_like", 1, 31),
                ("joined_words", 1, 32),
                ("joined_words", 1, 40),
                ("joined_words", 1, 45),
            ],
        ),
        (
            {"comments": True},
            ["192.0.2.0/24", "!203.0.113.7", "\nlocalhost"],
            [("white_space_in_value", 1, 45), ("joined_words", 2, 1)],
        ),
        ({"white_space": "ascii", "comments": True}, ["192.0.2.0/24", "!203.0.113.7", "localhost"], []),
    ],
)
def test_rules_and_findings_on_the_address_match_list(rules, values, findings):
    assert DnsArray(EXAMPLE, **rules).to_list() == values
    array, found = DnsArray.read_checked(EXAMPLE, **rules)
    assert array.to_list() == values
    assert [(f.kind, f.line, f.column) for f in found] == findings
    encoded = EXAMPLE.encode()
    for f in found:
        assert isinstance(f, Finding) and f.message and str(f) == "%d:%d: %s" % (f.line, f.column, f.message)
        before = encoded[: f.offset]
        assert (f.line, f.column) == (before.count(b"\n") + 1, f.offset - before.rfind(b"\n"))
        assert f.value == 2  # every surprise is in the third value
    if not findings:
        assert DnsArray.read_strict(EXAMPLE, **rules) == array


@needs_rules
def test_read_appends_and_gives_the_findings():
    array = DnsArray("x")
    findings = array.read("{ a; b }")
    assert array.to_list() == ["x", "a", "b"]
    assert [(f.kind, f.value) for f in findings] == [("missing_semicolon", 1)]  # indexes count from this read


@needs_rules
@pytest.mark.parametrize(
    "text, findings",
    [
        ("{ a; } }", [("unbalanced_brace", None)]),
        ("{ a;; b; }", [("empty_value", None)]),
        ("{ { a; } }", [("nested_brace", None)]),
        ("{ a b; c; d e }", [("joined_words", 0), ("joined_words", 2), ("missing_semicolon", 2)]),
    ],
)
def test_a_finding_names_its_value_or_none(text, findings):
    for array in (DnsArray(), DnsArray("held")):
        assert [(f.kind, f.value) for f in array.read(text)] == findings


@needs_rules
def test_reading_frees_its_findings():
    """Each read with findings hands the module a block of them to free: a
    thousand reads leave the C heap where they found it."""
    import ctypes

    class MallInfo2(ctypes.Structure):
        _fields_ = [
            (name, ctypes.c_size_t)
            for name in (
                "arena",
                "ordblks",
                "smblks",
                "hblks",
                "hblkhd",
                "usmblks",
                "fsmblks",
                "uordblks",
                "fordblks",
                "keepcost",
            )
        ]

    libc = ctypes.CDLL(None)
    if not hasattr(libc, "mallinfo2"):
        pytest.skip("the C library has no mallinfo2")
    libc.mallinfo2.restype = MallInfo2
    text = "{ " + "a b; " * 100 + "}"  # a hundred findings: a block of 4 KB or so
    array = DnsArray()

    def in_use():
        info = libc.mallinfo2()
        return info.uordblks + info.hblkhd

    for _ in range(10):  # the allocator and the interpreter settle first
        array.read(text)
        array.clear()
    before = in_use()
    for _ in range(1000):
        assert len(array.read(text)) == 100
        array.clear()
    assert in_use() - before < 1 << 20


@needs_rules
def test_strict_reading():
    with pytest.raises(ReadError) as caught:
        DnsArray.read_strict(EXAMPLE)
    assert isinstance(caught.value, ValueError)
    first = caught.value.finding
    _, findings = DnsArray.read_checked(EXAMPLE)
    assert first == findings[0]
    assert str(caught.value) == str(first)

    assert DnsArray.read_strict(EXAMPLE, white_space="ascii", comments=True).to_list() == [
        "192.0.2.0/24",
        "!203.0.113.7",
        "localhost",
    ]
    # Only the chosen kinds refuse.
    assert DnsArray.read_strict("{ a; b }", fail_on=["quote"]).to_list() == ["a", "b"]
    with pytest.raises(ReadError) as caught:
        DnsArray.read_strict("{ a; b }", fail_on="missing_semicolon")
    assert caught.value.finding.kind == "missing_semicolon"
    with pytest.raises(ValueError):
        DnsArray.read_strict("a;", fail_on=["no_such_kind"])


@needs_rules
def test_limits():
    with pytest.raises(ValueError):
        DnsArray("a;b;c", max_values=2)
    assert DnsArray("a;b", max_values=2).to_list() == ["a", "b"]
    array, findings = DnsArray.read_checked("a;b;c;d", max_values=2)
    assert array.to_list() == ["a", "b"]
    assert findings[-1].kind == "too_many_values"
    array, findings = DnsArray.read_checked("ab;abcd;x", max_value_bytes=3)
    assert array.to_list() == ["ab"] and findings[-1].kind == "value_too_long"


@pytest.mark.parametrize(
    "rules, error",
    [
        ({"white_space": "tabs"}, ValueError),
        ({"max_values": -1}, ValueError),
        ({"max_value_bytes": "3"}, TypeError),
        ({"max_values": True}, TypeError),
    ],
)
def test_bad_rules(rules, error):
    with pytest.raises(error):
        DnsArray("a", **rules)
    with pytest.raises(error):
        DnsArray.read_checked("a", **rules)
    with pytest.raises(error):
        DnsArray.read_strict("a", **rules)


def test_unknown_rules_are_a_type_error():
    with pytest.raises(TypeError):
        DnsArray("a", comment=True)
    with pytest.raises(TypeError):
        DnsArray.read_checked("a", comment=True)


@pytest.mark.skipif(
    bool(os.environ.get("DNSARRAY_SANITIZED")), reason="a sanitizer's runtime needs more address space"
)
def test_exhausted_memory_is_a_memory_error():
    # In a child bounded to less address space than one more copy of a large
    # value needs, so that the library's allocation is the one that fails.
    child = textwrap.dedent(
        """
        import resource
        from dnsarray import DnsArray
        value = b"x" * (256 << 20)
        array = DnsArray.from_values([b"small"])
        big = DnsArray.from_values([value])
        with open("/proc/self/statm") as statm:
            used = int(statm.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + (64 << 20), resource.RLIM_INFINITY))
        for attempt in (lambda: array.add(value), big.copy):
            try:
                attempt()
            except MemoryError:
                print("MemoryError")
        print(array.to_list())
        """
    )
    result = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, env=os.environ)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[:3] == ["MemoryError", "MemoryError", "['small']"]


def test_help_shows_a_docstring_for_everything_public():
    assert "surrogateescape" in dnsarray.__doc__
    for cls in (DnsArray, Finding, ReadError):
        assert inspect.getdoc(cls)
        for name, member in vars(cls).items():
            if not name.startswith("_") or name in (
                "__iter__",
                "__len__",
                "__contains__",
                "__eq__",
                "__str__",
                "__bytes__",
                "__repr__",
            ):
                if callable(member) or isinstance(member, classmethod):
                    assert inspect.getdoc(getattr(cls, name)), name
    assert "read_checked" in __import__("pydoc").render_doc(DnsArray)


@needs_rules
def test_the_docstring_examples_hold():
    failed, tried = doctest.testmod(dnsarray, optionflags=doctest.ELLIPSIS)
    assert tried > 0 and failed == 0


def test_library_version():
    assert dnsarray.library_version().count(".") == 2
