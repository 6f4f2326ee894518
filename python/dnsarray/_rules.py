# SPDX-License-Identifier: MIT
"""The reading rules (one table of their names and defaults), the finding kinds,
findings and the errors that carry them."""

from __future__ import annotations

import ctypes
from collections import deque
from itertools import repeat
from typing import Any, Dict, Iterable, List, Optional, Tuple, Union

from ._capi import _ALL_WHITE_SPACE, _COMMENTS, _NO_VALUE, _Finding, _Rules, _StatementRules, _c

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
        bit = finding.kind
        value = None if finding.value == _NO_VALUE else finding.value
        return cls(_NAMES[bit], finding.offset, finding.line, finding.column, value, _MESSAGES[bit])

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


class _Names(Dict[int, str]):
    """Each kind bit's name; a bit this module does not know (from a newer
    library) is named by its number."""

    def __missing__(self, bit: int) -> str:
        return str(bit)


class _Messages(Dict[int, str]):
    """One message string a kind, shared by every finding of that kind."""

    def __missing__(self, bit: int) -> str:
        message = self[bit] = str(_c.dnsarray_finding_describe(bit).decode("utf-8", "replace"))
        return message


_NAMES = _Names((1 << i, name) for i, name in enumerate(KINDS))
_MESSAGES = _Messages()
# dict.get(value, value): None for the value that stands for none, else itself.
_NONE_FOR_NO_VALUE: Dict[int, Optional[int]] = {_NO_VALUE: None}

_WORD = ctypes.sizeof(ctypes.c_size_t)
_KIND = ctypes.sizeof(ctypes.c_uint)


def _layout(record: Any, at: int) -> Tuple[int, Tuple[Tuple[int, int], ...]]:
    """Where each field of a C finding stands in a block of `record`s, the
    finding `at` bytes into each: (the kind's index, stride) in words of its
    width, then the same for offset, line, column and value in size_t words,
    so that a column is a strided slice of the block."""
    size = ctypes.sizeof(record)
    kind = ((at + _Finding.kind.offset) // _KIND, size // _KIND)
    fields = tuple(
        ((at + getattr(_Finding, name).offset) // _WORD, size // _WORD)
        for name in ("offset", "line", "column", "value")
    )
    return size, (kind,) + fields


_LAYOUT = _layout(_Finding, 0)


def _bytes(block: Any, size: int) -> memoryview:
    """The first `size` bytes at the C pointer `block`, as unsigned bytes."""
    return memoryview((ctypes.c_char * size).from_address(ctypes.addressof(block.contents))).cast("B")


# Runs an iterator to its end, keeping nothing.
_drain: Any = deque(maxlen=0).extend
_new: Any = object.__new__


def _findings(
    block: Any,
    count: int,
    file: Optional[str] = None,
    shift: int = 0,
    layout: Tuple[int, Tuple[Tuple[int, int], ...]] = _LAYOUT,
    messages: Optional[Iterable[str]] = None,
) -> List[Finding]:
    """The `count` findings of a C block of them, each in `file` and
    `shift` bytes on (the columns of line 1 too), for a text read without
    its first `shift` bytes. `layout` (of _layout) and `messages` for a block
    of records that hold a finding and its own message.

    A read may give a finding a value, so this is its cost: the objects are
    made empty at once, then each slot is set down the whole list by map, a
    column at a time from strided views of the block, with no Python code
    run for a finding. The collector's passes while the objects are made walk
    empty ones, and setting their slots makes only numbers, which it does not
    track, so it makes no pass then."""
    if not count:
        return []
    size, ((first, stride), *fields) = layout
    raw = _bytes(block, count * size)
    words = raw.cast("N")
    kinds: Any = raw.cast("I")[first::stride]
    offsets: Iterable[int]
    columns: Iterable[int]
    offsets, lines, columns, values = (words[first::stride] for first, stride in fields)
    if shift:
        offsets = [offset + shift for offset in offsets]
        columns = [column + shift if line == 1 else column for line, column in zip(lines, columns)]
    made: List[Finding] = list(map(_new, repeat(Finding, count)))
    set_kind, set_offset, set_line, set_column, set_value, set_message, set_file = _SETTERS
    for setter, column in (
        (set_kind, map(_NAMES.__getitem__, kinds)),
        (set_offset, offsets),
        (set_line, lines),
        (set_column, columns),
        (set_value, map(_NONE_FOR_NO_VALUE.get, values, values)),
        (set_message, map(_MESSAGES.__getitem__, kinds) if messages is None else messages),
        (set_file, repeat(file)),
    ):
        _drain(map(setter, made, column))
    return made


class ReadError(ValueError):
    """A strict read refused the text: .finding is the first finding that
    made it refuse."""

    def __init__(self, finding: Finding) -> None:
        super().__init__(str(finding))
        self.finding = finding


class FindingWarning(UserWarning):
    """A finding of a statement file whose paths, blocks or lists were given
    anyway (a brace never closed, a ';' missing): what was read past it may
    not be what the file means, as the command says with status 1. .finding
    is the Finding; warnings.simplefilter("error", FindingWarning) refuses
    such a file instead."""

    def __init__(self, finding: Finding) -> None:
        super().__init__("%s; what was read past it may not be what the file means" % (finding,))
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
