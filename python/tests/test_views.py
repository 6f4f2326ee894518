# SPDX-License-Identifier: MIT
"""values() and count(): what DnsArray(text, **rules) holds, without an array."""
import pytest

import dnsarray
from dnsarray import DnsArray

CONFIGURATION = {"white_space": "ascii", "comments": True}

TEXTS = [
    "",
    " {;; } ;{}",
    "{ 192.0.2.1; 2001:db8::53; ns1.example.net; }",
    ";;a;;;b;;",
    "{ a b; c{d}e; }x;y",
    "a\tb;c\r\nd;\n",
    "{ 192.0.2.0/24; !203.0.113.7; # blocked host\n localhost; /* x; */ }",
    "{ " + "; ".join("v%d" % i for i in range(3000)) + "; }",
    "{ " + " ".join(["padded {value} "] * 40) + "; tail }",
]


@pytest.mark.parametrize("rules", [{}, CONFIGURATION, {"white_space": "ascii"}])
def test_values_and_count_are_what_the_array_holds(rules):
    for text in TEXTS:
        expected = DnsArray(text, **rules).to_list()
        assert dnsarray.values(text, **rules) == expected
        assert dnsarray.values(text.encode(), **rules) == expected
        assert dnsarray.values(text, as_bytes=True, **rules) == DnsArray(text, **rules).to_bytes_list()
        assert dnsarray.count(text, **rules) == len(expected)


def test_bytes_that_are_not_utf8_go_round():
    text = b"{ caf\xe9; \xff\x80; ok; }"
    got = dnsarray.values(text)
    assert got == DnsArray(text).to_list()
    assert [v.encode("utf-8", "surrogateescape") for v in got] == [b"caf\xe9", b"\xff\x80", b"ok"]
    assert dnsarray.values(text, as_bytes=True) == [b"caf\xe9", b"\xff\x80", b"ok"]


def test_limits_and_bad_arguments_fail_as_the_array_does():
    with pytest.raises(ValueError, match="max_values=2"):
        DnsArray("a;b;c", max_values=2)
    with pytest.raises(ValueError, match="max_values=2"):
        dnsarray.values("a;b;c", max_values=2)
    with pytest.raises(ValueError, match="max_value_bytes=1"):
        dnsarray.count("ab;", max_value_bytes=1)
    assert dnsarray.values("a;b", max_values=2) == ["a", "b"]
    with pytest.raises(TypeError):
        dnsarray.values(12)
    with pytest.raises(TypeError, match="unknown rule"):
        dnsarray.count("a;", colour="blue")
    with pytest.raises(ValueError):
        dnsarray.values("a;", white_space="tabs")
