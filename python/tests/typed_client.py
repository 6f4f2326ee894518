# SPDX-License-Identifier: MIT
"""A small program written against the module's hints: the type checker must
accept it as it stands (test_typing.py), and running it must work."""
import os
import tempfile
from typing import Dict, List, MutableSequence, Optional, Set, Tuple

import dnsarray
from dnsarray import DnsArray, Finding


def servers(text: str) -> Tuple[DnsArray, List[Finding]]:
    return DnsArray.read_checked(text, white_space="ascii", comments=True)


def edited(text: str) -> str:
    return dnsarray.edit_text(text, add=["192.0.2.9"], add_if_absent=True)


def edited_bytes(data: bytes) -> bytes:
    return dnsarray.edit_text(data, at="acl trusted", remove=[b"localhost"])


def first_and_last(values: MutableSequence[str]) -> Tuple[str, str]:
    return values[0], values[-1]


array, findings = servers("{ 192.0.2.1; ns1.example.net; # old\n }")
head: str = array[0]
tail: DnsArray = array[1:]
array.append("2001:db8::53")
array.extend(["a", b"b"])
array[0:1] = ["192.0.2.9"]
erased: int = array.remove("a")
popped: str = array.pop()
where: int = array.index("ns1.example.net")
at: Optional[int] = findings[0].value if findings else None
version: str = dnsarray.__version__
both: DnsArray = array + tail
print(first_and_last(array), head, len(tail), erased, popped, where, at, version.count("."), len(both))
print(edited("{ a; }"), edited_bytes(b"acl trusted { localhost; 192.0.2.1; };"))

folder = tempfile.mkdtemp()
path = os.path.join(folder, "trusted.acl")
with open(path, "w") as stream:
    stream.write("{ 192.0.2.1; }\n")
diff: str = dnsarray.edit_file(path, add=["192.0.2.2"], dry_run=True)
changed: bool = dnsarray.edit_file(path, add=["192.0.2.2"])
either = dnsarray.edit_file(path, add=["192.0.2.3"], dry_run=len(diff) > 0)
os.remove(path)
os.rmdir(folder)
seen: Set[Finding] = set(findings)
first: Dict[Finding, int] = {finding: finding.line for finding in findings}
print(diff.count("\n"), changed, either, len(seen), len(first))
