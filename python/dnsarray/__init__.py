# SPDX-License-Identifier: MIT
"""Ordered lists of strings in the brace-and-semicolon text form of DNS
configuration files, over libdnsarray's C interface.

    >>> from dnsarray import DnsArray
    >>> servers = DnsArray("{ 192.0.2.1; ns1.example.net; }")
    >>> servers.append("2001:db8::53")
    >>> servers[0], servers[-1]
    ('192.0.2.1', '2001:db8::53')
    >>> servers.remove("192.0.2.1")
    1
    >>> str(servers)
    '{ ns1.example.net; 2001:db8::53; }'

A DnsArray is a mutable sequence of str (collections.abc.MutableSequence):
indexing and slicing, assignment and deletion by index and slice, append,
extend, insert, pop, index, count, reversed, +, += and len work as they do
on a list. One method keeps the library's meaning under the library's name:
remove(value) erases every equal value and gives how many (0 when none),
where list.remove erases the first and raises ValueError when there is none.

Values are bytes to the library. They come out as str, decoded as UTF-8 with
the 'surrogateescape' error handler, so a byte that is not UTF-8 comes out as
a lone surrogate and goes back in as the same byte (as os.fsdecode does);
to_bytes_list() gives the bytes themselves. Wherever a value or a text goes
in, str (encoded the same way) and bytes-like objects are taken.

Texts without an array: values(text) gives the values a DnsArray(text) would
hold as a list, and count(text) their number, read by the library in one call
each and never built into an array.

Files: read_file() reads a configuration file as a person does (bytes, a
byte-order mark dropped, every line end white space, comments dropped) with
findings that say FILE:LINE:COL; with at='acl trusted' it reads one list of a
file of statements. list_paths() lists a statement file's lists (those a
pattern such as '** also-notify' selects, with pattern=), read_lists() the
values of every list a pattern selects in one read, select_blocks() its
blocks with their kinds, check_statements() checks a whole statement file,
each of them on text= as well as a file, and edit_file() and edit_text() edit
a list keeping every other byte. On a file, includes=True (and root=) follows
its include statements as the dnsarray command does, by the same code. A
listing of a statement file with a finding (a brace never closed, a ';'
missing) says each as a FindingWarning, since what it read past one may not
be what the file means; a warnings filter makes that an error.

The library is found by its SONAME, libdnsarray.so.0, or at the path in the
environment variable DNSARRAY_LIBRARY (for a build that is not installed);
without it, importing the module raises ImportError.

Threads: each object has a lock, and every method holds it, so a method is
atomic with respect to the others on the same object and threads sharing an
array never see it half changed. A walk that another thread changes raises
RuntimeError at its next step, as a dict's does.

Errors: MemoryError when memory runs out; TypeError for a value that is
neither str nor bytes; IndexError for an index out of range; ValueError for
a bad rule or a text that a strict read refuses (ReadError, a ValueError, with
the finding); OverflowError for a limit past 2**64 - 1. A call that raises
leaves the array as it was.
"""
from __future__ import annotations

from ._array import DnsArray, _unpickle, first_unwritable
from ._capi import STRUCTURES, FileName, PROTOTYPES, Value, library_version
from ._files import (
    Block,
    ListPath,
    ListValues,
    EditReport,
    check_statements,
    FileListPath,
    edit_file,
    edit_text,
    edit_text_report,
    list_paths,
    read_file,
    read_lists,
    select_blocks,
)
from ._rules import KINDS, EditError, Finding, FindingWarning, PathError, ReadError
from ._versioning import module_version
from ._views import count, values

__all__ = [
    "DnsArray",
    "EditError",
    "EditReport",
    "Finding",
    "FindingWarning",
    "KINDS",
    "Block",
    "ListPath",
    "ListValues",
    "PathError",
    "ReadError",
    "count",
    "FileListPath",
    "edit_file",
    "edit_text",
    "edit_text_report",
    "first_unwritable",
    "library_version",
    "list_paths",
    "check_statements",
    "select_blocks",
    "read_file",
    "read_lists",
    "values",
]

__version__: str = module_version()

# The package is where each public name lives, whichever module defines it: so
# say the reprs, the help and every pickle, which therefore read back across
# releases (an array pickles through `dnsarray._unpickle`).
for _public in [
    DnsArray,
    EditError,
    Finding,
    FindingWarning,
    Block,
    ListPath,
    ListValues,
    FileListPath,
    PathError,
    ReadError,
    _unpickle,
    count,
    edit_file,
    edit_text,
    edit_text_report,
    EditReport,
    first_unwritable,
    library_version,
    list_paths,
    check_statements,
    select_blocks,
    read_file,
    read_lists,
    values,
]:
    _public.__module__ = __name__
del _public
