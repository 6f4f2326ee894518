# SPDX-License-Identifier: MIT
"""The values of a text without an array: values() and count(), over the
library's view reader, which packs values into a buffer, each followed by
';' (a byte no value holds), so that one split of a piece makes its strings."""
from __future__ import annotations

import ctypes
import errno
import threading
from typing import Any, List, Union

from ._capi import Value, _c, _check, _encode
from ._rules import _rules


def _limit_error(rules: Any) -> ValueError:
    return ValueError(
        "the text is past a limit: max_values=%d, max_value_bytes=%d"
        % (rules.get("max_values", 0), rules.get("max_value_bytes", 0))
    )


# Values come in pieces of this many bytes at most, into a buffer kept for
# the thread: it stays in the cache and is never paged in afresh, where one
# buffer of the text's size (n + 1 bytes take every value) would be, and the
# pieces' strings are freed as the list is made.
_PIECE_BYTES = 64 * 1024
_pieces = threading.local()


def _piece_buffer() -> Any:
    buffer = getattr(_pieces, "buffer", None)
    if buffer is None:
        buffer = _pieces.buffer = ctypes.create_string_buffer(_PIECE_BYTES)
    return buffer


def _read(data: bytes, c_rules: Any, rules: Any, as_bytes: bool) -> List[Any]:
    handle = _c.dnsarray_values_new(data, len(data), c_rules)
    if not handle:
        raise MemoryError("libdnsarray: out of memory")
    out: List[Any] = []
    try:
        buffer = _piece_buffer()
        size = _PIECE_BYTES
        used = ctypes.c_size_t()
        count = ctypes.c_size_t()
        used_ref = ctypes.byref(used)
        count_ref = ctypes.byref(count)
        while True:
            rc = _c.dnsarray_values_pack(handle, buffer, size, used_ref, count_ref)
            if rc == -errno.ENOBUFS:  # one value longer than the piece
                size = used.value
                buffer = ctypes.create_string_buffer(size)
                continue
            if rc < 0 and rc != -errno.E2BIG:
                _check(rc)
            if used.value != 0:
                view = memoryview(buffer)[: used.value]
                piece: List[Any]
                if as_bytes:
                    piece = bytes(view).split(b";")
                else:
                    piece = str(view, "utf-8", "surrogateescape").split(";")
                piece.pop()  # after the last ';'
                out += piece
            if rc != 1:
                break
    finally:
        _c.dnsarray_values_free(handle)
    if rc == -errno.E2BIG:
        raise _limit_error(rules)
    return out


def values(text: Value, as_bytes: bool = False, **rules: Any) -> Union[List[str], List[bytes]]:
    """The values of text, read as DnsArray(text, **rules) reads them, as a
    list of str (of bytes with as_bytes=True), without building an array.

        >>> values("{ 192.0.2.1; ns1.example.net; a b; }")
        ['192.0.2.1', 'ns1.example.net', 'ab']
        >>> values(b"{ a; # b;\\n c; }", as_bytes=True, white_space="ascii", comments=True)
        [b'a', b'c']

    Takes the rules DnsArray() takes; ValueError when a limit stops the read,
    MemoryError when memory runs out, TypeError for a text that is neither str
    nor bytes."""
    return _read(_encode(text, "text"), _rules(rules), rules, as_bytes)


def count(text: Value, **rules: Any) -> int:
    """How many values text holds, read as DnsArray(text, **rules) reads
    them, counted without building or copying any.

        >>> count("{ a; b; ;; c; }")
        3

    Errors as values()."""
    c_rules = _rules(rules)
    data = _encode(text, "text")
    found = ctypes.c_size_t()
    rc = _c.dnsarray_count_values(data, len(data), c_rules, ctypes.byref(found))
    if rc == -errno.E2BIG:
        raise _limit_error(rules)
    _check(rc)
    return found.value
