# SPDX-License-Identifier: MIT
"""Mistakes that the hints must make the type checker refuse, one a line
(test_typing.py counts them by line)."""
from dnsarray import DnsArray

array = DnsArray("a; b")
array.append(5)  # a value is str or bytes
count: str = array.remove("a")  # remove gives the count, an int
value: int = array[0]  # an index gives a str
part: str = array[0:1]  # a slice gives a DnsArray
