# SPDX-License-Identifier: MIT
"""Mistakes that the hints must make the type checker refuse, one a line
(test_typing.py counts them by line)."""
import dnsarray
from dnsarray import DnsArray

array = DnsArray("a; b")
array.append(5)  # a value is str or bytes
count: str = array.remove("a")  # remove gives the count, an int
value: int = array[0]  # an index gives a str
part: str = array[0:1]  # a slice gives a DnsArray
data: bytes = dnsarray.edit_text("{ a; }", add=["b"])  # a str text gives a str
changed: bool = dnsarray.edit_file("x.acl", add=["b"], dry_run=True)  # a dry run gives the diff, a str
