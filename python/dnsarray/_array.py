# SPDX-License-Identifier: MIT
"""The DnsArray class over the C array, its batch walk, and first_unwritable."""

from __future__ import annotations

import collections.abc
import ctypes
import errno
import itertools
import operator
import sys
import threading
import weakref
from typing import Any, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union, overload

# Through the module, so that a test can count the frees.
from . import _capi
from ._capi import Value, _Cursor, _Finding, _NO_VALUE, _c, _check, _decode, _encode
from ._rules import Finding, ReadError, _fail_on, _findings, _rules


def _index(index: Any, size: int, what: str) -> int:
    """A list's index rule: an int (or __index__), negative from the end."""
    try:
        i = operator.index(index)
    except TypeError:
        raise TypeError(
            "DnsArray indices must be integers or slices, not %s" % type(index).__name__
        ) from None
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
        pair = _buffers.pair = (
            ctypes.create_string_buffer(_BATCH_BYTES),
            (ctypes.c_size_t * _BATCH_VALUES)(),
        )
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
    def read_strict(
        cls, text: Value, *, fail_on: Union[None, str, Iterable[str]] = None, **rules: Any
    ) -> "DnsArray":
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
        return self._read(_encode(text, "text"), c_rules)

    def _read(self, data: bytes, c_rules: Any, file: Optional[str] = None, shift: int = 0) -> List[Finding]:
        """read(), its findings in `file` and `shift` bytes on (see _findings)."""
        block = ctypes.POINTER(_Finding)()
        count = ctypes.c_size_t()
        with self._lock:
            self._live()
            self._changed()
            rc = _c.dnsarray_read_checked(
                self, data, len(data), c_rules, ctypes.byref(block), ctypes.byref(count)
            )
        try:
            if rc != -errno.E2BIG:  # a limit stopped the read: its finding says so
                _check(rc)
            return _findings(block, count.value, file, shift)
        finally:
            _capi._free(block)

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
    def __getitem__(self, index: int) -> str:
        ...

    @overload
    def __getitem__(self, index: slice) -> "DnsArray":
        ...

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
    def __setitem__(self, index: int, value: Value) -> None:
        ...

    @overload
    def __setitem__(self, index: slice, value: Iterable[Value]) -> None:
        ...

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
            _capi._free(text)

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
