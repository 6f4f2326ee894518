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

Files: read_file() reads a configuration file as a person does (bytes, a
byte-order mark dropped, every line end white space, comments dropped) with
findings that say FILE:LINE:COL; with at='acl trusted' it reads one list of a
file of statements. list_paths() lists a statement file's lists, and
edit_file() and edit_text() edit a list keeping every other byte.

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

import collections.abc
import ctypes
import errno
import itertools
import operator
import os
import sys
import tempfile
import threading
import weakref
from typing import Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union, overload

from ._versioning import module_version

__all__ = [
    "DnsArray",
    "EditError",
    "Finding",
    "KINDS",
    "ListPath",
    "PathError",
    "ReadError",
    "edit_file",
    "edit_text",
    "first_unwritable",
    "library_version",
    "list_paths",
    "read_file",
]

__version__: str = module_version()

# What the module takes as a value or a text, and as a file name.
Value = Union[str, bytes, bytearray, memoryview]
FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class _Rules(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint), ("max_values", ctypes.c_size_t), ("max_value_bytes", ctypes.c_size_t)]


class _CheckRules(ctypes.Structure):
    _fields_ = [("rules", _Rules), ("max_findings", ctypes.c_size_t)]


class _Finding(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_uint),
        ("offset", ctypes.c_size_t),
        ("line", ctypes.c_size_t),
        ("column", ctypes.c_size_t),
        ("value", ctypes.c_size_t),
    ]


class _Cursor(ctypes.Structure):
    _fields_ = [("at_", ctypes.c_void_p), ("end_", ctypes.c_void_p)]


class _StatementRules(ctypes.Structure):
    _fields_ = [
        ("max_values", ctypes.c_size_t),
        ("max_value_bytes", ctypes.c_size_t),
        ("max_depth", ctypes.c_size_t),
        ("max_findings", ctypes.c_size_t),
    ]


class _Place(ctypes.Structure):
    _fields_ = [("begin", ctypes.c_size_t), ("end", ctypes.c_size_t), ("semicolon", ctypes.c_size_t)]


class _StatementList(ctypes.Structure):
    _fields_ = [
        ("path", ctypes.c_void_p),
        ("path_length", ctypes.c_size_t),
        ("offset", ctypes.c_size_t),
        ("line", ctypes.c_size_t),
        ("column", ctypes.c_size_t),
        ("open", ctypes.c_size_t),
        ("close", ctypes.c_size_t),
    ]


class _ListLookup(ctypes.Structure):
    _fields_ = [
        ("list", _StatementList),
        ("places", ctypes.POINTER(_Place)),
        ("place_count", ctypes.c_size_t),
        ("findings", ctypes.POINTER(_Finding)),
        ("finding_count", ctypes.c_size_t),
        ("message", ctypes.c_void_p),
    ]


class _Edits(ctypes.Structure):
    _fields_ = [
        ("add", ctypes.POINTER(ctypes.c_char_p)),
        ("add_count", ctypes.c_size_t),
        ("remove", ctypes.POINTER(ctypes.c_char_p)),
        ("remove_count", ctypes.c_size_t),
        ("flags", ctypes.c_uint),
    ]


class _EditResult(ctypes.Structure):
    _fields_ = [
        ("text", ctypes.c_void_p),
        ("length", ctypes.c_size_t),
        ("message", ctypes.c_void_p),
        ("finding", _Finding),
    ]


# Each C type as <dnsarray/c.h> spells it (parameter names dropped), and how
# ctypes passes it. Strings go in as bytes; pointers that the library hands out
# come back as addresses, read with ctypes.string_at.
_TYPES = {
    "void": None,
    "int": ctypes.c_int,
    "unsigned": ctypes.c_uint,
    "bool": ctypes.c_bool,
    "size_t": ctypes.c_size_t,
    "void *": ctypes.c_void_p,
    "const char *": ctypes.c_char_p,
    "char *": ctypes.c_char_p,
    "const char **": ctypes.POINTER(ctypes.POINTER(ctypes.c_char)),
    "char **": ctypes.POINTER(ctypes.c_void_p),
    "char ***": ctypes.POINTER(ctypes.c_void_p),
    "size_t *": ctypes.POINTER(ctypes.c_size_t),
    "dnsarray *": ctypes.c_void_p,
    "const dnsarray *": ctypes.c_void_p,
    "dnsarray **": ctypes.POINTER(ctypes.c_void_p),
    "dnsarray_cursor *": ctypes.POINTER(_Cursor),
    "const dnsarray_rules *": ctypes.POINTER(_Rules),
    "const dnsarray_check_rules *": ctypes.POINTER(_CheckRules),
    "dnsarray_finding *": ctypes.POINTER(_Finding),
    "dnsarray_finding **": ctypes.POINTER(ctypes.POINTER(_Finding)),
    "dnsarray_reader *": ctypes.c_void_p,
    "const dnsarray_statement_rules *": ctypes.POINTER(_StatementRules),
    "dnsarray_list_lookup *": ctypes.POINTER(_ListLookup),
    "dnsarray_statement_list **": ctypes.POINTER(ctypes.POINTER(_StatementList)),
    "dnsarray_statement_list *": ctypes.POINTER(_StatementList),
    "const dnsarray_edits *": ctypes.POINTER(_Edits),
    "dnsarray_edit_result *": ctypes.POINTER(_EditResult),
    "int (*)(const char *, size_t, void *)": ctypes.CFUNCTYPE(
        ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p
    ),
}

# Every function of <dnsarray/c.h>: (return type, name, parameter types). A
# test compares this table with the header, so neither can change alone.
PROTOTYPES = (
    ("dnsarray *", "dnsarray_new", ()),
    ("void", "dnsarray_free", ("dnsarray *",)),
    ("int", "dnsarray_read", ("dnsarray *", "const char *", "size_t")),
    ("int", "dnsarray_add", ("dnsarray *", "const char *", "size_t")),
    ("size_t", "dnsarray_remove", ("dnsarray *", "const char *", "size_t")),
    ("bool", "dnsarray_contains", ("const dnsarray *", "const char *", "size_t")),
    ("size_t", "dnsarray_size", ("const dnsarray *",)),
    ("int", "dnsarray_to_text", ("const dnsarray *", "char **", "size_t *")),
    ("int", "dnsarray_to_strv", ("const dnsarray *", "char ***")),
    ("void", "dnsarray_strv_free", ("char **",)),
    ("int", "dnsarray_foreach", ("const dnsarray *", "int (*)(const char *, size_t, void *)", "void *")),
    ("void", "dnsarray_clear", ("dnsarray *",)),
    ("int", "dnsarray_copy", ("const dnsarray *", "dnsarray **")),
    ("bool", "dnsarray_equal", ("const dnsarray *", "const dnsarray *")),
    ("int", "dnsarray_remove_duplicates", ("dnsarray *", "size_t *")),
    ("void", "dnsarray_cursor_init", ("dnsarray_cursor *", "const dnsarray *")),
    ("bool", "dnsarray_cursor_next", ("dnsarray_cursor *", "const char **", "size_t *")),
    ("size_t", "dnsarray_cursor_next_many", ("dnsarray_cursor *", "const char **", "size_t *", "size_t")),
    (
        "size_t",
        "dnsarray_cursor_copy_many",
        ("dnsarray_cursor *", "char *", "size_t", "size_t *", "size_t", "size_t *"),
    ),
    ("bool", "dnsarray_cursor_seek", ("dnsarray_cursor *", "const dnsarray *", "size_t")),
    ("int", "dnsarray_insert", ("dnsarray *", "size_t", "const char *", "size_t")),
    ("size_t", "dnsarray_erase", ("dnsarray *", "size_t", "size_t")),
    ("const char *", "dnsarray_finding_describe", ("unsigned",)),
    ("int", "dnsarray_read_rules", ("dnsarray *", "const char *", "size_t", "const dnsarray_rules *")),
    (
        "int",
        "dnsarray_read_checked",
        ("dnsarray *", "const char *", "size_t", "const dnsarray_rules *", "dnsarray_finding **", "size_t *"),
    ),
    (
        "int",
        "dnsarray_read_strict",
        ("dnsarray *", "const char *", "size_t", "const dnsarray_rules *", "unsigned", "dnsarray_finding *"),
    ),
    (
        "int",
        "dnsarray_read_checked_limited",
        ("dnsarray *", "const char *", "size_t", "const dnsarray_check_rules *", "dnsarray_finding **", "size_t *"),
    ),
    ("int", "dnsarray_first_unwritable", ("const char *", "size_t", "const dnsarray_rules *", "size_t *")),
    ("dnsarray_reader *", "dnsarray_reader_new", ("const dnsarray_rules *",)),
    ("dnsarray_reader *", "dnsarray_reader_new_limited", ("const dnsarray_check_rules *",)),
    ("void", "dnsarray_reader_free", ("dnsarray_reader *",)),
    (
        "int",
        "dnsarray_reader_feed",
        ("dnsarray_reader *", "dnsarray *", "const char *", "size_t", "dnsarray_finding **", "size_t *"),
    ),
    ("int", "dnsarray_reader_finish", ("dnsarray_reader *", "dnsarray *", "dnsarray_finding **", "size_t *")),
    (
        "int",
        "dnsarray_read_list",
        ("dnsarray *", "const char *", "size_t", "const char *", "size_t", "const dnsarray_statement_rules *",
         "dnsarray_list_lookup *"),
    ),
    ("void", "dnsarray_list_lookup_release", ("dnsarray_list_lookup *",)),
    (
        "int",
        "dnsarray_list_paths",
        ("const char *", "size_t", "const dnsarray_statement_rules *", "dnsarray_statement_list **", "size_t *",
         "dnsarray_finding **", "size_t *"),
    ),
    ("void", "dnsarray_statement_lists_free", ("dnsarray_statement_list *", "size_t")),
    (
        "int",
        "dnsarray_edit_list",
        ("const char *", "size_t", "const dnsarray_rules *", "const dnsarray_edits *", "dnsarray_edit_result *"),
    ),
    (
        "int",
        "dnsarray_edit_at",
        ("const char *", "size_t", "const char *", "size_t", "const dnsarray_statement_rules *",
         "const dnsarray_edits *", "dnsarray_edit_result *"),
    ),
    ("void", "dnsarray_edit_result_release", ("dnsarray_edit_result *",)),
    ("const char *", "dnsarray_version", ()),
)


# The C structures, field by field, for the same test.
STRUCTURES = {
    "dnsarray_rules": _Rules,
    "dnsarray_check_rules": _CheckRules,
    "dnsarray_finding": _Finding,
    "dnsarray_cursor": _Cursor,
    "dnsarray_statement_rules": _StatementRules,
    "dnsarray_place": _Place,
    "dnsarray_statement_list": _StatementList,
    "dnsarray_list_lookup": _ListLookup,
    "dnsarray_edits": _Edits,
    "dnsarray_edit_result": _EditResult,
}

# The header's constants that the module relies on.
_ALL_WHITE_SPACE = 0x1
_COMMENTS = 0x2
_EDIT_UNIQUE = 0x1
_EDIT_ADD_IF_ABSENT = 0x2
_EDIT_IGNORE_CASE = 0x4
_NO_VALUE = ctypes.c_size_t(-1).value

# The finding kinds, one bit each from the lowest, by the names Finding.kind
# takes. Public: they are what read_strict's fail_on names and Finding.kind
# holds, so a program may list them or check a name against them.
KINDS: Tuple[str, ...] = (
    "joined_words",
    "brace_in_value",
    "nested_brace",
    "unbalanced_brace",
    "outside_braces",
    "empty_value",
    "missing_semicolon",
    "white_space_in_value",
    "byte_order_mark",
    "comment_like",
    "quote",
    "nul_byte",
    "open_comment",
    "too_many_values",
    "value_too_long",
    "too_many_findings",
    "more_braces",
    "open_quote",
    "nested_list",
    "too_deep",
)
# DNSARRAY_FINDING_ALL: the kinds before the statement reader's.
_ALL_KINDS = (1 << 17) - 1

# The reading rules, the one table of their names and defaults: every call that
# reads takes them as keywords. read_file reads a configuration file under
# _FILE_RULES unless told otherwise.
_RULES: Dict[str, Any] = {"white_space": "spaces", "comments": False, "max_values": 0, "max_value_bytes": 0}
_FILE_RULES: Dict[str, Any] = {"white_space": "ascii", "comments": True}
# The statement reader's limits (0: none), likewise.
_STATEMENT_RULES: Dict[str, int] = {"max_values": 0, "max_value_bytes": 0, "max_depth": 0, "max_findings": 0}


class _Missing:
    """Stands for a function that the loaded library lacks (one older than
    this module): calling it says so."""

    def __init__(self, name: str, path: str) -> None:
        self._message = "%s lacks %s: it is older than this module" % (path, name)

    def __call__(self, *args: Any) -> Any:
        raise NotImplementedError(self._message)


def _load() -> Any:
    path = os.environ.get("DNSARRAY_LIBRARY") or "libdnsarray.so.0"
    try:
        # Each call holds the interpreter lock, as a built-in type's methods do.
        library = ctypes.PyDLL(path)
    except OSError as error:
        raise ImportError(
            "dnsarray needs the C library %s, which cannot be loaded (%s): install the libdnsarray0 package "
            "(apt install libdnsarray0), or set DNSARRAY_LIBRARY to the path of a build of it" % (path, error),
            name=__name__,
        ) from error
    functions: Dict[str, Any] = {}
    for result, name, parameters in PROTOTYPES:
        try:
            function = getattr(library, name)
        except AttributeError:
            functions[name] = _Missing(name, path)
            continue
        function.restype = _TYPES[result]
        function.argtypes = [_TYPES[p] for p in parameters]
        functions[name] = function
    # The batch walk's call, without argtypes: checking them costs more than
    # the call, and the walk passes only its own buffers and byref() objects.
    for name, alias in (("dnsarray_cursor_copy_many", "copy_many"), ("dnsarray_cursor_next", "step")):
        if not isinstance(functions[name], _Missing):
            functions[alias] = library[name]
            functions[alias].restype = ctypes.c_size_t if alias == "copy_many" else ctypes.c_bool
    return type("_C", (), functions)


_c = _load()
_libc = ctypes.CDLL(None)
_free = _libc.free
_free.restype = None
_free.argtypes = [ctypes.c_void_p]


def library_version() -> str:
    """The release of the libdnsarray that was loaded, such as '0.5.0'."""
    return str(_c.dnsarray_version().decode("ascii"))


def _check(rc: int) -> int:
    if rc == -errno.ENOMEM:
        raise MemoryError("libdnsarray: out of memory")
    if rc < 0:
        raise ValueError("libdnsarray: %s" % os.strerror(-rc))
    return rc


def _encode(value: object, what: str = "value") -> bytes:
    # str.encode, not value.encode: a str subclass runs none of its own code here.
    if isinstance(value, str):
        return str.encode(value, "utf-8", "surrogateescape")
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    raise TypeError("a %s is str or bytes, not %s" % (what, type(value).__name__))


def _decode(data: bytes) -> str:
    return data.decode("utf-8", "surrogateescape")


def _limit(name: str, limit: object) -> int:
    if not isinstance(limit, int) or isinstance(limit, bool):
        raise TypeError("%s is an int, not %s" % (name, type(limit).__name__))
    if limit < 0:
        raise ValueError("%s is 0 (no limit) or more, not %d" % (name, limit))
    if limit > _NO_VALUE:
        raise OverflowError("%s is at most 2**64 - 1, not %d" % (name, limit))
    return limit


def _take_rules(given: Dict[str, Any], table: Dict[str, Any]) -> Dict[str, Any]:
    unknown = sorted(set(given) - set(table))
    if unknown:
        raise TypeError("unknown rule %s; the rules are %s" % (", ".join(unknown), ", ".join(table)))
    rules = dict(table)
    rules.update(given)
    return rules


def _rules(given: Dict[str, Any]) -> Any:
    """A rules structure for keyword rules, or None for the text form's own."""
    rules = _take_rules(given, _RULES)
    white_space = rules["white_space"]
    if white_space not in ("spaces", "ascii"):
        raise ValueError("white_space is 'spaces' or 'ascii', not %r" % (white_space,))
    max_values = _limit("max_values", rules["max_values"])
    max_value_bytes = _limit("max_value_bytes", rules["max_value_bytes"])
    flags = (_ALL_WHITE_SPACE if white_space == "ascii" else 0) | (_COMMENTS if rules["comments"] else 0)
    if flags == 0 and max_values == 0 and max_value_bytes == 0:
        return None
    return ctypes.pointer(_Rules(flags, max_values, max_value_bytes))


def _statement_rules(given: Dict[str, Any]) -> Any:
    rules = _take_rules(given, _STATEMENT_RULES)
    return ctypes.pointer(_StatementRules(*(_limit(name, rules[name]) for name in _STATEMENT_RULES)))


class Finding:
    """A place where reading changed or dropped what a person may have meant.

    kind: one of KINDS, such as 'joined_words'; offset: in bytes from the
    start of the text (of its UTF-8 form, for a str); line and column:
    1-based, the column in bytes; value: the index, among the values the read
    appended, of the value it belongs to, or None; message: what the kind
    means, in a few words; file: the file read, for read_file's findings, or
    None. str() gives 'LINE:COLUMN: MESSAGE', or 'FILE:LINE:COLUMN: MESSAGE'.
    """

    __slots__ = ("kind", "offset", "line", "column", "value", "message", "file")

    def __init__(
        self,
        kind: str,
        offset: int,
        line: int,
        column: int,
        value: Optional[int],
        message: str,
        file: Optional[str] = None,
    ) -> None:
        self.kind = kind
        self.offset = offset
        self.line = line
        self.column = column
        self.value = value
        self.message = message
        self.file = file

    @classmethod
    def _from_c(cls, finding: Any) -> "Finding":
        bit = finding.kind
        known = bit and bit & (bit - 1) == 0 and bit < 1 << len(KINDS)
        kind = KINDS[bit.bit_length() - 1] if known else str(bit)
        value = None if finding.value == _NO_VALUE else finding.value
        return cls(kind, finding.offset, finding.line, finding.column, value, _message(bit))

    def _key(self) -> Tuple[Any, ...]:
        return (self.kind, self.offset, self.line, self.column, self.value, self.message, self.file)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Finding):
            return NotImplemented
        return self._key() == other._key()

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return "Finding(%r, offset=%d, line=%d, column=%d, value=%r%s)" % (
            self.kind,
            self.offset,
            self.line,
            self.column,
            self.value,
            "" if self.file is None else ", file=%r" % (self.file,),
        )

    def __str__(self) -> str:
        place = "%d:%d" % (self.line, self.column)
        return "%s: %s" % (place if self.file is None else "%s:%s" % (self.file, place), self.message)


# One message string a kind, shared by every finding of that kind.
_messages: Dict[int, str] = {}


def _message(bit: int) -> str:
    message = _messages.get(bit)
    if message is None:
        message = _messages[bit] = _c.dnsarray_finding_describe(bit).decode("utf-8", "replace")
    return message


def _findings(block: Any, count: int) -> List[Finding]:
    return [Finding._from_c(block[i]) for i in range(count)]


class ReadError(ValueError):
    """A strict read refused the text: .finding is the first finding that
    made it refuse."""

    def __init__(self, finding: Finding) -> None:
        super().__init__(str(finding))
        self.finding = finding


class PathError(LookupError):
    """A statement path selects no list, several lists, or a statement with
    no list: str() says which, naming the candidates with LINE:COL."""


class EditError(ValueError):
    """An edit refused to change the text, which stays as it was: str() says
    why; .finding is the finding that made it refuse, or None."""

    def __init__(self, message: str, finding: Optional[Finding] = None) -> None:
        super().__init__(message)
        self.finding = finding


def _fail_on(kinds: Union[None, str, Iterable[str]]) -> int:
    if kinds is None:
        return _ALL_KINDS
    if isinstance(kinds, str):
        kinds = (kinds,)
    mask = 0
    for kind in kinds:
        if kind not in KINDS:
            raise ValueError("no finding kind %r" % (kind,))
        mask |= 1 << KINDS.index(kind)
    return mask


def _index(index: Any, size: int, what: str) -> int:
    """A list's index rule: an int (or __index__), negative from the end."""
    try:
        i = operator.index(index)
    except TypeError:
        raise TypeError("DnsArray indices must be integers or slices, not %s" % type(index).__name__) from None
    if i < 0:
        i += size
    if not 0 <= i < size:
        raise IndexError(what)
    return i


# The batch walk's buffer: values are copied into it a batch at a time and made
# into strings at once. One a thread, so that threads walk without sharing it.
_BATCH_BYTES = 1 << 16
_BATCH_VALUES = _BATCH_BYTES // 2
_buffers = threading.local()


def _buffer() -> Tuple[Any, Any]:
    pair: Optional[Tuple[Any, Any]] = getattr(_buffers, "pair", None)
    if pair is None:
        pair = _buffers.pair = (ctypes.create_string_buffer(_BATCH_BYTES), (ctypes.c_size_t * _BATCH_VALUES)())
    return pair


def _batch(cursor: Any, capacity: int, decode: bool) -> List[Any]:
    """The next values of a walk, at least one and at most `capacity`, which
    the caller (holding the array's lock) knows are there: str when `decode`,
    else bytes. [] only at the end."""
    buffer, lengths = _buffer()
    size = _BATCH_BYTES
    used = ctypes.c_size_t()
    got = _c.copy_many(cursor, buffer, size, lengths, min(capacity, _BATCH_VALUES), ctypes.byref(used))
    if got == 0:
        # A value too long for the buffer (or the end): a copy of the cursor tells.
        peek = _Cursor.from_buffer_copy(cursor._obj)
        value = ctypes.POINTER(ctypes.c_char)()
        length = ctypes.c_size_t()
        if not _c.step(ctypes.byref(peek), ctypes.byref(value), ctypes.byref(length)):
            return []
        size = length.value + 1
        buffer = ctypes.create_string_buffer(size)
        got = _c.copy_many(cursor, buffer, size, lengths, 1, ctypes.byref(used))
    data: bytes = buffer[: used.value]
    # Each value ends in a NUL byte: unless a value holds one, splitting there
    # makes every string of the batch in one step.
    parts: List[Any]
    if decode:
        parts = data.decode("utf-8", "surrogateescape").split("\0")
    else:
        parts = data.split(b"\0")
    if len(parts) == got + 1:
        parts.pop()
        return parts
    values: List[Any] = []
    at = 0
    for count in lengths[:got]:
        piece = data[at : at + count]
        values.append(_decode(piece) if decode else piece)
        at += count + 1
    return values


class _Batch(List[Any]):
    """A batch of values that a walk hands out: a list that its array can
    empty, by a weak reference, when it changes."""

    __slots__ = ("__weakref__",)
    # One by identity, whatever it holds, in the array's set of batches.
    __hash__ = object.__hash__  # type: ignore[assignment]
    __eq__ = object.__eq__


def _new_handle() -> ctypes.c_void_p:
    handle = _c.dnsarray_new()
    if not handle:
        raise MemoryError("libdnsarray: out of memory")
    return ctypes.c_void_p(handle)


def _filled(values: Sequence[bytes]) -> ctypes.c_void_p:
    """A new C array of `values`, or MemoryError with nothing left allocated."""
    handle = _new_handle()
    add = _c.dnsarray_add
    for data in values:
        rc = add(handle, data, len(data))
        if rc < 0:
            _c.dnsarray_free(handle)
            _check(rc)
    return handle


def _snapshot(values: Iterable[Value]) -> List[bytes]:
    """The bytes of each of `values`, all taken before anything changes, so
    that a bad one leaves the array as it was (and an array may be given to
    itself)."""
    if isinstance(values, DnsArray):
        return values.to_bytes_list()
    if isinstance(values, (str, bytes, bytearray, memoryview)):
        raise TypeError("values come as an iterable of values, not one %s" % type(values).__name__)
    return [_encode(value) for value in values]


class DnsArray(collections.abc.MutableSequence):  # type: ignore[type-arg]
    """An ordered list of strings, read from and written as the text form
    '{ a; b; }'.

    DnsArray(text) reads a text: every space and brace is dropped wherever it
    stands, the rest is split at ';', and runs of ';' give no empty value.
    The keyword rules read configuration files as a person does:
    white_space='ascii' drops tabs and line ends too (and a UTF-8 byte-order
    mark at the start), comments=True drops '#' and '//' to the end of the
    line and '/* ... */', and max_values and max_value_bytes (0: none) bound
    an untrusted text: a text past a limit raises ValueError.

        >>> DnsArray("{ a;\\n  b; # c;\\n }", white_space="ascii", comments=True).to_list()
        ['a', 'b']

    It is a mutable sequence of str in order, as a list is: a[i] and a[-i]
    (reached from the nearer end), slices (a new DnsArray), assignment and
    deletion by index and slice, append, extend, insert, pop, index, count,
    reversed, + and +=. It compares with == value by value, byte for byte,
    with another DnsArray only; duplicates and empty strings are values like
    any other. remove() keeps the library's meaning: see there.

        >>> a = DnsArray("a; b; c")
        >>> a[1:], a.pop(0), a
        (DnsArray.from_values(['b', 'c']), 'a', DnsArray.from_values(['b', 'c']))

    Copies, copy.deepcopy and pickle go through the values.
    """

    # _changes counts the changes, so that a walk knows its array changed, and
    # _walks holds the batches that walks are handing out, emptied on a change
    # so that a walk's next step comes back to ask.
    __slots__ = ("_as_parameter_", "_changes", "_lock", "_walks")

    def __init__(self, text: Optional[Value] = None, **rules: Any) -> None:
        c_rules = _rules(rules)
        data = None if text is None else _encode(text, "text")
        handle = _new_handle()
        try:
            if data is not None:
                _read_into(handle, data, c_rules, rules)
        except BaseException:
            _c.dnsarray_free(handle)
            raise
        lock = getattr(self, "_lock", None)
        if lock is None:
            self._lock = threading.Lock()
            self._changes = 0
            self._walks: Optional["weakref.WeakSet[_Batch]"] = None
            self._as_parameter_: Optional[ctypes.c_void_p] = handle
            return
        # Called again on a live object: the new values replace the old.
        with lock:
            old, self._as_parameter_ = self._as_parameter_, handle
            self._changed()
            if old is not None:
                _c.dnsarray_free(old)

    def __del__(self) -> None:
        lock = getattr(self, "_lock", None)
        if lock is None or _c is None:
            return
        with lock:
            handle, self._as_parameter_ = self._as_parameter_, None
            self._changed()  # a live walk must not step into freed nodes
            if handle is not None:
                _c.dnsarray_free(handle)

    def _live(self) -> None:
        if self._as_parameter_ is None:
            raise ValueError("this DnsArray was released by __del__()")

    @classmethod
    def _adopt(cls, handle: ctypes.c_void_p) -> "DnsArray":
        array = cls.__new__(cls)
        array._lock = threading.Lock()
        array._changes = 0
        array._walks = None
        array._as_parameter_ = handle
        return array

    def _replace(self, values: Sequence[bytes]) -> None:
        """Makes `values` the array's, whole or not at all. Holds the lock."""
        handle = _filled(values)
        old, self._as_parameter_ = self._as_parameter_, handle
        self._changed()
        _c.dnsarray_free(old)

    @classmethod
    def from_values(cls, values: Iterable[Value]) -> "DnsArray":
        """An array holding each of `values` (str or bytes) as it is: no
        text is read, so spaces, braces, semicolons and empty values stay.

            >>> DnsArray.from_values(["a b", ""]).to_list()
            ['a b', '']
        """
        return cls._adopt(_filled(_snapshot(values)))

    @classmethod
    def read_checked(cls, text: Value, **rules: Any) -> Tuple["DnsArray", List[Finding]]:
        """Reads `text` under the keyword rules of DnsArray() into a new
        array and gives (array, findings): every Finding in text order. A
        limit that stops the read is the last finding, not an error.

            >>> array, findings = DnsArray.read_checked("{ a b; }")
            >>> array.to_list(), [(f.kind, f.line, f.column) for f in findings]
            (['ab'], [('joined_words', 1, 4)])
        """
        array = cls()
        return array, array.read(text, **rules)

    @classmethod
    def read_strict(cls, text: Value, *, fail_on: Union[None, str, Iterable[str]] = None, **rules: Any) -> "DnsArray":
        """Reads `text` under the keyword rules of DnsArray() into a new
        array, unless it has a finding of a kind in `fail_on` (a kind name or
        names from KINDS; None: any): then raises ReadError (a ValueError)
        with that finding.

            >>> DnsArray.read_strict("{ a; b }")
            Traceback (most recent call last):
            ...
            dnsarray.ReadError: 1:7: no ';' after the last value
        """
        mask = _fail_on(fail_on)
        c_rules = _rules(rules)
        data = _encode(text, "text")
        array = cls()
        first = _Finding()
        rc = _c.dnsarray_read_strict(array, data, len(data), c_rules, mask, ctypes.byref(first))
        if rc == -errno.EBADMSG:
            raise ReadError(Finding._from_c(first))
        _check(rc)
        return array

    def read(self, text: Value, **rules: Any) -> List[Finding]:
        """Appends the values of `text`, read under the keyword rules of
        DnsArray(), and gives the list of findings (see read_checked)."""
        c_rules = _rules(rules)
        data = _encode(text, "text")
        block = ctypes.POINTER(_Finding)()
        count = ctypes.c_size_t()
        with self._lock:
            self._live()
            self._changed()
            rc = _c.dnsarray_read_checked(self, data, len(data), c_rules, ctypes.byref(block), ctypes.byref(count))
        try:
            if rc != -errno.E2BIG:  # a limit stopped the read: its finding says so
                _check(rc)
            return _findings(block, count.value)
        finally:
            _free(block)

    def __len__(self) -> int:
        """The number of values."""
        with self._lock:
            return int(_c.dnsarray_size(self))

    def __iter__(self) -> Iterator[str]:
        """Walks the values lazily, in order. Changing the array during the
        walk makes the next step raise RuntimeError, as for a dict."""
        return self._walk(True)

    def _walk(self, decode: bool) -> Iterator[Any]:
        # The walk starts here, not at its first step, as a list's does. Its
        # steps inside a batch are a list's (no Python code runs a value);
        # between batches, and after a change, it asks the array again.
        cursor = _Cursor()
        cursor_ref = ctypes.byref(cursor)
        with self._lock:
            changes = self._changes
            size = _c.dnsarray_size(self)
            _c.dnsarray_cursor_init(cursor_ref, self)
        return itertools.chain.from_iterable(self._batches(cursor_ref, changes, size, decode))

    def _batches(self, cursor_ref: Any, changes: int, left: int, decode: bool) -> Iterator["_Batch"]:
        capacity = 16  # small at first, for a walk that stops early
        while True:
            with self._lock:
                if self._changes != changes:
                    raise RuntimeError("DnsArray changed during iteration")
                if not left:
                    return
                batch = _Batch(_batch(cursor_ref, min(capacity, left), decode))
                if not batch:
                    return
                left -= len(batch)
                if self._walks is None:
                    self._walks = weakref.WeakSet()
                self._walks.add(batch)
            yield batch
            capacity = _BATCH_VALUES

    def _changed(self) -> None:
        """Counts a change and empties the batches of live walks. Holds the lock."""
        self._changes += 1
        walks = self._walks
        if walks:
            for batch in list(walks):
                batch.clear()

    def _values(self, decode: bool, start: int = 0, count: int = _NO_VALUE) -> List[Any]:
        """`count` values from index `start` on (all by default), at once.
        Holds the lock."""
        cursor = _Cursor()
        cursor_ref = ctypes.byref(cursor)
        _c.dnsarray_cursor_seek(cursor_ref, self, start)
        count = min(count, max(_c.dnsarray_size(self) - start, 0))
        values: List[Any] = []
        while len(values) < count:
            batch = _batch(cursor_ref, count - len(values), decode)
            if not batch:
                break
            values += batch
        return values

    def to_list(self) -> List[str]:
        """The values as a list of str."""
        with self._lock:
            return self._values(True)

    def to_bytes_list(self) -> List[bytes]:
        """The values as a list of bytes, every byte kept, NUL bytes too."""
        with self._lock:
            return self._values(False)

    @overload
    def __getitem__(self, index: int) -> str: ...

    @overload
    def __getitem__(self, index: slice) -> "DnsArray": ...

    def __getitem__(self, index: Union[int, slice]) -> Union[str, "DnsArray"]:
        """a[i]: the value at index i (negative from the end), reached from
        the nearer end; a[i:j:k]: a new DnsArray of those values."""
        with self._lock:
            size = _c.dnsarray_size(self)
            if isinstance(index, slice):
                start, stop, step = index.indices(size)
                if step == 1:
                    values = self._values(False, start, max(stop - start, 0))
                else:
                    values = self._values(False)[index]
            else:
                values = self._values(True, _index(index, size, "DnsArray index out of range"), 1)
                return values[0]  # type: ignore[no-any-return]
        return type(self)._adopt(_filled(values))

    @overload
    def __setitem__(self, index: int, value: Value) -> None: ...

    @overload
    def __setitem__(self, index: slice, value: Iterable[Value]) -> None: ...

    def __setitem__(self, index: Union[int, slice], value: Any) -> None:
        """a[i] = value replaces one value; a[i:j] = values replaces a slice
        by any number of values, a[i:j:k] = values by as many, as in a list."""
        if isinstance(index, slice):
            values = _snapshot(value)
            with self._lock:
                self._live()
                current = self._values(False)
                current[index] = values  # a list's rules, and its ValueError
                self._replace(current)
            return
        data = _encode(value)
        with self._lock:
            self._live()
            i = _index(index, _c.dnsarray_size(self), "DnsArray assignment index out of range")
            # Inserting first: if it fails, nothing has changed.
            _check(_c.dnsarray_insert(self, i, data, len(data)))
            _c.dnsarray_erase(self, i + 1, 1)
            self._changed()

    def __delitem__(self, index: Union[int, slice]) -> None:
        """del a[i], del a[i:j:k], as in a list."""
        with self._lock:
            self._live()
            size = _c.dnsarray_size(self)
            if isinstance(index, slice):
                start, stop, step = index.indices(size)
                if step == 1:
                    if stop > start:
                        _c.dnsarray_erase(self, start, stop - start)
                        self._changed()
                    return
                current = self._values(False)
                del current[index]
                self._replace(current)
                return
            _c.dnsarray_erase(self, _index(index, size, "DnsArray assignment index out of range"), 1)
            self._changed()

    def insert(self, index: int, value: Value) -> None:
        """Inserts `value` before index `index`, as list.insert does: an
        index past either end inserts at that end."""
        data = _encode(value)
        try:
            i = operator.index(index)
        except TypeError:
            raise TypeError("an index is an int, not %s" % type(index).__name__) from None
        with self._lock:
            self._live()
            size = _c.dnsarray_size(self)
            i = max(i + size, 0) if i < 0 else min(i, size)
            _check(_c.dnsarray_insert(self, i, data, len(data)))
            self._changed()

    def add(self, value: Value) -> None:
        """Appends `value` (str or bytes) as it is, after the last value."""
        data = _encode(value)
        with self._lock:
            self._live()
            self._changed()
            _check(_c.dnsarray_add(self, data, len(data)))

    append = add

    def extend(self, values: Iterable[Value]) -> None:
        """Appends each of `values`, all or (when one is not a value, or
        memory runs out) none."""
        taken = _snapshot(values)
        with self._lock:
            self._live()
            self._changed()
            size = _c.dnsarray_size(self)
            for data in taken:
                rc = _c.dnsarray_add(self, data, len(data))
                if rc < 0:
                    _c.dnsarray_erase(self, size, _NO_VALUE)
                    _check(rc)

    def __iadd__(self, values: Iterable[Value]) -> "DnsArray":  # type: ignore[misc]
        self.extend(values)
        return self

    def __add__(self, other: object) -> "DnsArray":
        if not isinstance(other, DnsArray):
            return NotImplemented
        result = self.copy()
        result.extend(other)
        return result

    def pop(self, index: int = -1) -> str:
        """Erases the value at `index` (the last by default) and gives it."""
        with self._lock:
            self._live()
            size = _c.dnsarray_size(self)
            if size == 0:
                raise IndexError("pop from empty DnsArray")
            i = _index(index, size, "pop index out of range")
            value = self._values(True, i, 1)[0]
            _c.dnsarray_erase(self, i, 1)
            self._changed()
            return value  # type: ignore[no-any-return]

    def index(self, value: Value, start: int = 0, stop: int = sys.maxsize) -> int:
        """The index of the first value equal to `value` in a[start:stop],
        as list.index; ValueError when there is none."""
        data = _encode(value)
        with self._lock:
            first, last, _ = slice(start, stop).indices(_c.dnsarray_size(self))
            values = self._values(False, first, max(last - first, 0))
        try:
            return first + values.index(data)
        except ValueError:
            raise ValueError("%r is not in DnsArray" % (value,)) from None

    def count(self, value: Value) -> int:
        """How many values equal `value`, byte for byte."""
        data = _encode(value)
        return self.to_bytes_list().count(data)

    def reverse(self) -> None:
        """Reverses the order of the values in place."""
        with self._lock:
            self._live()
            values = self._values(False)
            values.reverse()
            self._replace(values)

    def __reversed__(self) -> Iterator[str]:
        """The values from the last, as they are when it is called."""
        return reversed(self.to_list())

    def __contains__(self, value: object) -> bool:
        """Whether a value equals `value` (str or bytes) byte for byte: no
        case folding, and a prefix is no match."""
        data = _encode(value)
        with self._lock:
            return bool(_c.dnsarray_contains(self, data, len(data)))

    def __eq__(self, other: object) -> bool:
        """Whether both arrays hold equal values in the same order."""
        if not isinstance(other, DnsArray):
            return NotImplemented
        if other is self:
            return True
        # Both locks, taken in one order whichever side asks.
        first, second = (self, other) if id(self) < id(other) else (other, self)
        with first._lock, second._lock:
            return bool(_c.dnsarray_equal(self, other))

    __hash__ = None  # type: ignore[assignment]  # it changes

    def remove(self, value: Value) -> int:  # type: ignore[override]
        """Erases every value equal to `value` and gives how many it erased
        (0 when none). The library's meaning, not list.remove's (which
        erases the first and raises ValueError when there is none): for that,
        del a[a.index(value)].

            >>> a = DnsArray("x; y; x")
            >>> a.remove("x"), a.remove("z"), a.to_list()
            (2, 0, ['y'])
        """
        data = _encode(value)
        with self._lock:
            self._live()
            self._changed()
            return int(_c.dnsarray_remove(self, data, len(data)))

    def clear(self) -> None:
        """Erases every value."""
        with self._lock:
            self._changed()
            _c.dnsarray_clear(self)

    def copy(self) -> "DnsArray":
        """A new, independent array with the same values."""
        handle = ctypes.c_void_p()
        with self._lock:
            self._live()
            _check(_c.dnsarray_copy(self, ctypes.byref(handle)))
        return type(self)._adopt(handle)

    __copy__ = copy

    def __deepcopy__(self, memo: Dict[int, Any]) -> "DnsArray":
        return self.copy()  # the values are immutable: a copy is deep

    def __reduce__(self) -> Tuple[Any, ...]:
        return (_unpickle, (type(self), self.to_bytes_list()))

    def remove_duplicates(self) -> int:
        """Erases every value equal to one before it, keeping the first of
        each where it stands, and gives how many it erased.

            >>> a = DnsArray("b; a; b; a; c")
            >>> a.remove_duplicates(), a.to_list()
            (2, ['b', 'a', 'c'])
        """
        removed = ctypes.c_size_t()
        with self._lock:
            self._live()
            self._changed()
            _check(_c.dnsarray_remove_duplicates(self, ctypes.byref(removed)))
        return removed.value

    def __bytes__(self) -> bytes:
        """The written form as bytes: see __str__."""
        text = ctypes.c_void_p()
        length = ctypes.c_size_t()
        with self._lock:
            self._live()
            _check(_c.dnsarray_to_text(self, ctypes.byref(text), ctypes.byref(length)))
        try:
            return ctypes.string_at(text.value or 0, length.value)
        finally:
            _free(text)

    def __str__(self) -> str:
        """The written form: '{ ', each value up to its first NUL byte and
        '; ', then '}'. It reads back to the same values when each is
        non-empty and holds no space, brace, semicolon or NUL byte."""
        return _decode(bytes(self))

    def __repr__(self) -> str:
        """A form that reads back: DnsArray.from_values([...])."""
        return "%s.from_values(%r)" % (type(self).__name__, self.to_list())


def _unpickle(cls: type, values: List[bytes]) -> DnsArray:
    return cls.from_values(values)  # type: ignore[attr-defined,no-any-return]


def _read_into(handle: ctypes.c_void_p, data: bytes, c_rules: Any, rules: Dict[str, Any]) -> None:
    if c_rules is None:
        _check(_c.dnsarray_read(handle, data, len(data)))
        return
    rc = _c.dnsarray_read_rules(handle, data, len(data), c_rules)
    if rc == -errno.E2BIG:
        raise ValueError(
            "the text is past a limit: max_values=%d, max_value_bytes=%d"
            % (rules.get("max_values", 0), rules.get("max_value_bytes", 0))
        )
    _check(rc)


def first_unwritable(value: Value, **rules: Any) -> Optional[int]:
    """Where value, written as str() writes it and read back under rules (those
    DnsArray() takes), stops coming back as itself: the offset in bytes of the
    first byte that stops it, or None when it comes back whole. The empty
    value never comes back: 0.

        >>> first_unwritable("a b")
        1
        >>> first_unwritable("a\\tb") is None
        True
        >>> first_unwritable("a\\tb", white_space="ascii")
        1
    """
    data = _encode(value)
    at = ctypes.c_size_t()
    found = _check(_c.dnsarray_first_unwritable(data, len(data), _rules(rules), ctypes.byref(at)))
    return at.value if found else None


_BOM = b"\xef\xbb\xbf"


class ListPath(NamedTuple):
    """A list of a statement file: the path that selects exactly it, and
    where its statement's first word stands (line and column 1-based, the
    column and offset in bytes)."""

    path: str
    line: int
    column: int
    offset: int


def _read_bytes(file: FileName) -> Tuple[bytes, str]:
    with open(file, "rb") as stream:
        return stream.read(), os.fsdecode(file)


def _located(findings: List[Finding], name: str) -> List[Finding]:
    for finding in findings:
        finding.file = name
    return findings


def _string(address: Optional[int]) -> str:
    return "" if not address else _decode(ctypes.string_at(address))


def _path_failure(rc: int, message: str) -> Exception:
    if rc in (-errno.ENOENT, -errno.ENOTUNIQ, -errno.ENOTDIR):
        return PathError(message)
    return ValueError(message)


def read_file(file: FileName, *, at: Optional[str] = None, **rules: Any) -> Tuple[DnsArray, List[Finding]]:
    """Reads the configuration file `file` and gives (array, findings), each
    Finding with .file set, so that str() gives 'FILE:LINE:COL: MESSAGE'.

    Without `at`, the file is one list: read as bytes, a leading UTF-8
    byte-order mark dropped, under the keyword rules of DnsArray() with these
    defaults: white_space='ascii' (every line end, tab and CR is white space)
    and comments=True. With `at`, a statement path such as 'acl trusted' or
    'zone example.com allow-transfer', the file is a file of statements and
    the list that the path selects is read; the rules are then the limits
    max_values, max_value_bytes and max_depth (0: none). PathError (a
    LookupError) when the path selects no list or several, naming the
    candidates; ValueError for a malformed path or a limit passed; OSError
    when the file cannot be read.
    """
    data, name = _read_bytes(file)
    if at is not None:
        return _read_list(data, name, at, rules)
    given = dict(_FILE_RULES)
    given.update(rules)
    shift = 0
    if data.startswith(_BOM) and given["white_space"] != "ascii":
        data, shift = data[len(_BOM) :], len(_BOM)  # the 'ascii' rule drops it itself
    array = DnsArray()
    findings = array.read(data, **given)
    for finding in findings:
        finding.offset += shift
        if finding.line == 1:
            finding.column += shift
    return array, _located(findings, name)


def _read_list(data: bytes, name: str, at: str, rules: Dict[str, Any]) -> Tuple[DnsArray, List[Finding]]:
    c_rules = _statement_rules(rules)
    path = _encode(at, "path")
    array = DnsArray()
    lookup = _ListLookup()
    rc = _c.dnsarray_read_list(array, data, len(data), path, len(path), c_rules, ctypes.byref(lookup))
    if rc in (-errno.EINVAL, -errno.ENOMEM):
        _check(rc)
    try:
        findings = _located(_findings(lookup.findings, lookup.finding_count), name)
        if rc < 0:
            raise _path_failure(rc, "%s: %s" % (name, _string(lookup.message)))
    finally:
        _c.dnsarray_list_lookup_release(ctypes.byref(lookup))
    return array, findings


def list_paths(file: FileName, **rules: Any) -> List[ListPath]:
    """Every list of the statement file `file`, in file order, each with the
    path that selects exactly it (for read_file(file, at=path)). The rules
    are the limits max_values (lists listed), max_value_bytes and max_depth;
    ValueError when one stops the reading.

    For example, a file holding 'options { allow-query { any; }; };' gives
    [ListPath(path='options allow-query', line=1, column=11, offset=10)].
    """
    data, name = _read_bytes(file)
    c_rules = _statement_rules(rules)
    lists = ctypes.POINTER(_StatementList)()
    count = ctypes.c_size_t()
    rc = _c.dnsarray_list_paths(data, len(data), c_rules, ctypes.byref(lists), ctypes.byref(count), None, None)
    try:
        if rc == -errno.E2BIG:
            raise ValueError("%s: a limit stopped the reading: %r" % (name, rules))
        _check(rc)
        return [
            ListPath(_decode(ctypes.string_at(item.path, item.path_length)), item.line, item.column, item.offset)
            for item in (lists[i] for i in range(count.value))
        ]
    finally:
        _c.dnsarray_statement_lists_free(lists, count.value)


def _edits(add: Iterable[Value], remove: Iterable[Value], flags: int) -> Tuple[Any, List[Any]]:
    added = _snapshot(add)
    removed = _snapshot(remove)
    for data in added + removed:
        if b"\0" in data:
            raise ValueError("an edited value holds no NUL byte")
    arrays = [(ctypes.c_char_p * len(values))(*values) for values in (added, removed)]
    edits = _Edits(arrays[0], len(added), arrays[1], len(removed), flags)
    return edits, arrays  # the arrays live as long as the edits use them


def edit_text(
    text: Value,
    *,
    at: Optional[str] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    **rules: Any,
) -> Any:
    """The text with its list edited and every other byte kept: each value
    equal to one of `remove` erased, then `add` appended after the values
    kept. unique=True keeps the first of equal values; add_if_absent=True
    adds no value already there; ignore_case=True folds ASCII letters in
    those comparisons. Gives str for a str text, else bytes.

    Without `at` the text is one list, read under the keyword rules of
    DnsArray(); with `at`, a file of statements whose list at that path is
    edited, under the limits max_values, max_value_bytes and max_depth.
    EditError (a ValueError) when the edit would be unsafe (a finding that
    puts the list in doubt, or a result that would not read back), PathError
    when the path selects no list or several.

        >>> text = "{ 192.0.2.1; 192.0.2.2; } # acl"
        >>> edit_text(text, add=["192.0.2.9"], remove=["192.0.2.1"], white_space="ascii", comments=True)
        '{ 192.0.2.2; 192.0.2.9; } # acl'
    """
    data = _encode(text, "text")
    flags = (_EDIT_UNIQUE if unique else 0) | (_EDIT_ADD_IF_ABSENT if add_if_absent else 0)
    flags |= _EDIT_IGNORE_CASE if ignore_case else 0
    edits, keep = _edits(add, remove, flags)
    result = _EditResult()
    if at is None:
        rc = _c.dnsarray_edit_list(data, len(data), _rules(rules), ctypes.byref(edits), ctypes.byref(result))
    else:
        path = _encode(at, "path")
        rc = _c.dnsarray_edit_at(
            data, len(data), path, len(path), _statement_rules(rules), ctypes.byref(edits), ctypes.byref(result)
        )
    del keep
    try:
        if rc in (-errno.EINVAL, -errno.ENOMEM):
            _check(rc)
        if rc < 0:
            message = _string(result.message)
            if rc in (-errno.EILSEQ, -errno.ENOSPC):
                raise EditError(message, Finding._from_c(result.finding))
            if rc == -errno.EPROTO:
                raise EditError(message)
            raise _path_failure(rc, message)
        edited = ctypes.string_at(result.text, result.length)
    finally:
        _c.dnsarray_edit_result_release(ctypes.byref(result))
    return _decode(edited) if isinstance(text, str) else edited


def edit_file(
    file: FileName,
    *,
    at: Optional[str] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    **rules: Any,
) -> bool:
    """Edits the list of the file `file` as edit_text() does (without `at`
    under read_file()'s rules: white_space='ascii', comments=True) and gives
    whether the file changed. The new text replaces the file whole: written
    to a new file beside it, flushed to disk, then renamed over it, keeping
    its owner, group, extended attributes (a POSIX ACL among them) and
    permission bits; a symbolic link is followed and stays, a hard link is
    broken. Where one of those cannot be kept (another owner's file, when not
    root), OSError is raised and the file is left as it was, as on any error.
    """
    data, name = _read_bytes(file)
    if at is None:
        given = dict(_FILE_RULES)
        given.update(rules)
    else:
        given = rules
    try:
        edited = edit_text(
            data,
            at=at,
            add=add,
            remove=remove,
            unique=unique,
            add_if_absent=add_if_absent,
            ignore_case=ignore_case,
            **given,
        )
    except EditError as error:
        raise EditError("%s: %s" % (name, error), error.finding) from None
    except PathError as error:
        raise PathError("%s: %s" % (name, error)) from None
    if edited == data:
        return False
    target = os.path.realpath(os.fsdecode(file))
    status = os.stat(target)
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(target), prefix=".dnsarray-")
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(edited)
            stream.flush()
            _keep_attributes(target, status, stream.fileno())
            os.fsync(stream.fileno())
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return True


def _extended_attributes(path: Union[str, int]) -> List[str]:
    try:
        return os.listxattr(path)
    except OSError as error:
        if error.errno in (errno.ENOTSUP, errno.EOPNOTSUPP):
            return []
        raise


def _keep_attributes(target: str, status: os.stat_result, fd: int) -> None:
    """Gives the new file at `fd` what `target` has: owner and group, every
    extended attribute (a POSIX ACL is one), then the permission bits, in that
    order, since a change of owner clears set-id bits. Raises OSError where one
    cannot be kept, so that access is never widened by an edit."""
    if (status.st_uid, status.st_gid) != (os.fstat(fd).st_uid, os.fstat(fd).st_gid):
        os.fchown(fd, status.st_uid, status.st_gid)
    kept = _extended_attributes(target)
    for name in kept:
        os.setxattr(fd, name, os.getxattr(target, name))
    for name in _extended_attributes(fd):
        if name not in kept:  # inherited from the directory's default ACL
            os.removexattr(fd, name)
    os.fchmod(fd, status.st_mode & 0o7777)
