# SPDX-License-Identifier: MIT
"""The reading rules (one table of their names and defaults), the finding kinds,
findings and the errors that carry them."""

from __future__ import annotations

import ctypes
import struct
from typing import Any, Dict, Iterable, Iterator, List, MutableSequence, Optional, Tuple, Union, overload

from ._capi import _ALL_WHITE_SPACE, _COMMENTS, _NO_VALUE, _Finding, _Rules, _StatementRules, _c, _free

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
    "run_on_statement",
    "joined_addresses",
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
    kind: str
    offset: int
    line: int
    column: int
    value: Optional[int]
    message: str
    file: Optional[str]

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
        # Frozen, so that a finding can be a key or in a set: the slots are set
        # through their descriptors, the cheapest way past __setattr__.
        set_kind, set_offset, set_line, set_column, set_value, set_message, set_file = _SETTERS
        set_kind(self, kind)
        set_offset(self, offset)
        set_line(self, line)
        set_column(self, column)
        set_value(self, value)
        set_message(self, message)
        set_file(self, file)

    def __setattr__(self, name: str, value: object) -> None:
        raise AttributeError("a Finding cannot be changed")

    def __delattr__(self, name: str) -> None:
        raise AttributeError("a Finding cannot be changed")

    @classmethod
    def _from_c(cls, finding: Any) -> "Finding":
        value = None if finding.value == _NO_VALUE else finding.value
        return cls(
            _kind(finding.kind), finding.offset, finding.line, finding.column, value, _message(finding.kind)
        )

    def _in(self, file: str) -> "Finding":
        """The same finding, in the file `file`."""
        return Finding(self.kind, self.offset, self.line, self.column, self.value, self.message, file)

    def _key(self) -> Tuple[Any, ...]:
        return (self.kind, self.offset, self.line, self.column, self.value, self.message, self.file)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Finding):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self) -> int:
        return hash(self._key())

    def __reduce__(self) -> Tuple[Any, ...]:
        return (Finding, self._key())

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


_SETTERS = tuple(vars(Finding)[name].__set__ for name in Finding.__slots__)

# One message string a kind, shared by every finding of that kind.
_messages: Dict[int, str] = {}


def _message(bit: int) -> str:
    message = _messages.get(bit)
    if message is None:
        message = _messages[bit] = _c.dnsarray_finding_describe(bit).decode("utf-8", "replace")
    return message


def _kind(bit: int) -> str:
    known = bit and bit & (bit - 1) == 0 and bit < 1 << len(KINDS)
    return KINDS[bit.bit_length() - 1] if known else str(bit)


def _findings(block: Any, count: int) -> List[Finding]:
    return [Finding._from_c(block[i]) for i in range(count)]


# dnsarray_finding as the C library lays it out: kind, offset, line, column, value.
_PACKED = struct.Struct("@INNNN")
assert _PACKED.size == ctypes.sizeof(_Finding)


class _Findings(MutableSequence[Finding]):
    """The findings of a read, as the list they stand for, each Finding made
    when it is asked for: on a text with a finding on most values, a Python
    object for each would cost many times the read itself. It owns the C
    block, and becomes a plain list inside the first time it is changed."""

    __slots__ = ("_block", "_count", "_packed", "_shift", "_file", "_made")

    def __init__(self, block: Any, count: int, shift: int = 0, file: Optional[str] = None) -> None:
        self._block = block
        self._count = count
        self._packed = memoryview(b"")
        if count:
            address = ctypes.addressof(block.contents)
            self._packed = memoryview((ctypes.c_char * (count * _PACKED.size)).from_address(address))
        self._shift = shift  # of a byte-order mark dropped before the read: line 1 starts after it
        self._file = file
        self._made: Optional[List[Finding]] = None

    def __del__(self, _free: Any = _free) -> None:
        # The default argument keeps the C free alive through interpreter shutdown.
        block = getattr(self, "_block", None)
        if block is not None:
            self._packed = memoryview(b"")
            self._block = None
            _free(block)

    def _one(self, index: int) -> Finding:
        bit, offset, line, column, value = _PACKED.unpack_from(self._packed, index * _PACKED.size)
        shift = self._shift
        return Finding(
            _kind(bit),
            offset + shift,
            line,
            column + shift if line == 1 else column,
            None if value == _NO_VALUE else value,
            _message(bit),
            self._file,
        )

    def _list(self) -> List[Finding]:
        if self._made is None:
            self._made = [self._one(i) for i in range(self._count)]
        return self._made

    def __len__(self) -> int:
        return self._count if self._made is None else len(self._made)

    @overload
    def __getitem__(self, index: int) -> Finding:
        ...

    @overload
    def __getitem__(self, index: slice) -> List[Finding]:
        ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Finding, List[Finding]]:
        if self._made is not None:
            return self._made[index]
        if isinstance(index, slice):
            return [self._one(i) for i in range(*index.indices(self._count))]
        at = index.__index__()
        if at < 0:
            at += self._count
        if not 0 <= at < self._count:
            raise IndexError("list index out of range")
        return self._one(at)

    def __setitem__(self, index: Any, value: Any) -> None:
        self._list()[index] = value

    def __delitem__(self, index: Union[int, slice]) -> None:
        del self._list()[index]

    def insert(self, index: int, value: Finding) -> None:
        self._list().insert(index, value)

    def __iter__(self) -> Iterator[Finding]:
        if self._made is not None:
            return iter(self._made)
        return (self._one(i) for i in range(self._count))

    def __eq__(self, other: object) -> bool:
        if isinstance(other, (list, _Findings)):
            return list(self) == list(other)
        return NotImplemented

    __hash__ = None  # type: ignore[assignment]  # a list is not hashable

    def __repr__(self) -> str:
        return repr(list(self))

    def __add__(self, other: Any) -> List[Finding]:
        if isinstance(other, (list, _Findings)):
            return list(self) + list(other)
        return NotImplemented

    def __radd__(self, other: Any) -> List[Finding]:
        if isinstance(other, list):
            return other + list(self)
        return NotImplemented

    def __mul__(self, times: int) -> List[Finding]:
        return list(self) * times

    __rmul__ = __mul__

    def __reduce__(self) -> Tuple[Any, ...]:
        return (list, (list(self),))

    def copy(self) -> List[Finding]:
        return list(self)

    def clear(self) -> None:
        self._made = []

    def sort(self, **how: Any) -> None:
        self._list().sort(**how)

    def reverse(self) -> None:
        self._list().reverse()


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
