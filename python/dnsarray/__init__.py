# SPDX-License-Identifier: MIT
"""Ordered lists of strings in the brace-and-semicolon text form of DNS
configuration files, over libdnsarray's C interface.

    >>> from dnsarray import DnsArray
    >>> servers = DnsArray("{ 192.0.2.1; ns1.example.net; }")
    >>> servers.add("2001:db8::53")
    >>> servers.remove("192.0.2.1")
    1
    >>> "ns1.example.net" in servers
    True
    >>> str(servers)
    '{ ns1.example.net; 2001:db8::53; }'

Values are bytes to the library. They come out as str, decoded as UTF-8 with
the 'surrogateescape' error handler, so a byte that is not UTF-8 comes out as
a lone surrogate and goes back in as the same byte (as os.fsdecode does);
to_bytes_list() gives the bytes themselves. Wherever a value or a text goes
in, str (encoded the same way) and bytes-like objects are taken.

The library is found by its SONAME, libdnsarray.so.0, or at the path in the
environment variable DNSARRAY_LIBRARY (for a build that is not installed).

Threads: every call into the library holds the interpreter lock, so an
array shared between threads stays whole, as a list does; a walk that another
thread changes raises RuntimeError at its next step.

Errors: MemoryError when memory runs out, TypeError for a value that is
neither str nor bytes, ValueError for a bad rule or a text that a strict read
refuses (ReadError, a ValueError, with the finding).
"""
import ctypes
import errno
import os

__all__ = ["DnsArray", "Finding", "ReadError", "first_unwritable", "library_version"]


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
    # The statement reader's structures, passed as addresses until bound.
    "const dnsarray_statement_rules *": ctypes.c_void_p,
    "dnsarray_list_lookup *": ctypes.c_void_p,
    "dnsarray_statement_list **": ctypes.c_void_p,
    "dnsarray_statement_list *": ctypes.c_void_p,
    # The edit's structures, likewise.
    "const dnsarray_edits *": ctypes.c_void_p,
    "dnsarray_edit_result *": ctypes.c_void_p,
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
STRUCTURES = {"dnsarray_rules": _Rules, "dnsarray_finding": _Finding, "dnsarray_cursor": _Cursor}

# The header's constants that the module relies on.
_ALL_WHITE_SPACE = 0x1
_COMMENTS = 0x2
_NO_VALUE = ctypes.c_size_t(-1).value

# The finding kinds, one bit each from the lowest, by the names Finding.kind takes.
KINDS = (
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


class _Missing:
    """Stands for a function that the loaded library lacks (one older than
    this module): calling it says so."""

    def __init__(self, name, path):
        self._message = "%s lacks %s: it is older than this module" % (path, name)

    def __call__(self, *args):
        raise NotImplementedError(self._message)


def _load():
    path = os.environ.get("DNSARRAY_LIBRARY") or "libdnsarray.so.0"
    # Each call holds the interpreter lock, as a built-in type's methods do, so
    # that threads sharing an array cannot run two calls on it at once.
    library = ctypes.PyDLL(path)
    functions = {}
    for result, name, parameters in PROTOTYPES:
        try:
            function = getattr(library, name)
        except AttributeError:
            functions[name] = _Missing(name, path)
            continue
        function.restype = _TYPES[result]
        function.argtypes = [_TYPES[p] for p in parameters]
        functions[name] = function
    # The walk's one call a value, without argtypes: checking them costs more
    # than the call itself, and the walk passes only its own byref() objects.
    if not isinstance(functions["dnsarray_cursor_next"], _Missing):
        functions["step"] = library["dnsarray_cursor_next"]
        functions["step"].restype = ctypes.c_bool
    return type("_C", (), functions)


_c = _load()
_libc = ctypes.CDLL(None)
_free = _libc.free
_free.restype = None
_free.argtypes = [ctypes.c_void_p]


def library_version():
    """The release of the libdnsarray that was loaded, such as '0.3.0'."""
    return _c.dnsarray_version().decode("ascii")


def _check(rc):
    if rc == -errno.ENOMEM:
        raise MemoryError("libdnsarray: out of memory")
    if rc < 0:
        raise ValueError("libdnsarray: %s" % os.strerror(-rc))
    return rc


def _encode(value, what="value"):
    if isinstance(value, str):
        return value.encode("utf-8", "surrogateescape")
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    raise TypeError("a %s is str or bytes, not %s" % (what, type(value).__name__))


def _decode(data):
    return data.decode("utf-8", "surrogateescape")


def _rules(white_space, comments, max_values, max_value_bytes):
    """A rules structure, or None for the text form's own rule."""
    if white_space not in ("spaces", "ascii"):
        raise ValueError("white_space is 'spaces' or 'ascii', not %r" % (white_space,))
    for name, limit in (("max_values", max_values), ("max_value_bytes", max_value_bytes)):
        if not isinstance(limit, int) or isinstance(limit, bool):
            raise TypeError("%s is an int, not %s" % (name, type(limit).__name__))
        if limit < 0:
            raise ValueError("%s is 0 (no limit) or more, not %d" % (name, limit))
    flags = (_ALL_WHITE_SPACE if white_space == "ascii" else 0) | (_COMMENTS if comments else 0)
    if flags == 0 and max_values == 0 and max_value_bytes == 0:
        return None
    return ctypes.pointer(_Rules(flags, max_values, max_value_bytes))


class Finding:
    """A place where reading changed or dropped what a person may have meant.

    kind: one of KINDS, such as 'joined_words'; offset: in bytes from the
    start of the text (of its UTF-8 form, for a str); line and column:
    1-based, the column in bytes; value: the index, among the values the read
    appended, of the value it belongs to, or None; message: what the kind
    means, in a few words. str() gives 'LINE:COLUMN: MESSAGE'.
    """

    __slots__ = ("kind", "offset", "line", "column", "value", "message")

    def __init__(self, kind, offset, line, column, value, message):
        self.kind = kind
        self.offset = offset
        self.line = line
        self.column = column
        self.value = value
        self.message = message

    @classmethod
    def _from_c(cls, finding):
        bit = finding.kind
        kind = KINDS[bit.bit_length() - 1] if bit and bit & (bit - 1) == 0 and bit <= _ALL_KINDS else str(bit)
        value = None if finding.value == _NO_VALUE else finding.value
        message = _c.dnsarray_finding_describe(bit).decode("utf-8", "replace")
        return cls(kind, finding.offset, finding.line, finding.column, value, message)

    def _key(self):
        return (self.kind, self.offset, self.line, self.column, self.value, self.message)

    def __eq__(self, other):
        return self._key() == other._key() if isinstance(other, Finding) else NotImplemented

    __hash__ = None

    def __repr__(self):
        return "Finding(%r, offset=%d, line=%d, column=%d, value=%r)" % (
            self.kind,
            self.offset,
            self.line,
            self.column,
            self.value,
        )

    def __str__(self):
        return "%d:%d: %s" % (self.line, self.column, self.message)


class ReadError(ValueError):
    """A strict read refused the text: .finding is the first finding that
    made it refuse."""

    def __init__(self, finding):
        super().__init__(str(finding))
        self.finding = finding


def _fail_on(kinds):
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


class DnsArray:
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

    It is a sequence of str in order, compared with == value by value, byte
    for byte; duplicates and empty strings are values like any other.
    """

    __slots__ = ("_as_parameter_", "_changes")

    def __init__(self, text=None, *, white_space="spaces", comments=False, max_values=0, max_value_bytes=0):
        rules = _rules(white_space, comments, max_values, max_value_bytes)
        self._as_parameter_ = None
        self._changes = 0
        handle = _c.dnsarray_new()
        if not handle:
            raise MemoryError("libdnsarray: out of memory")
        self._as_parameter_ = ctypes.c_void_p(handle)
        if text is None:
            return
        data = _encode(text, "text")
        if rules is None:
            _check(_c.dnsarray_read(self, data, len(data)))
            return
        rc = _c.dnsarray_read_rules(self, data, len(data), rules)
        if rc == -errno.E2BIG:
            raise ValueError("the text is past a limit: max_values=%d, max_value_bytes=%d" % (max_values, max_value_bytes))
        _check(rc)

    def __del__(self):
        handle = getattr(self, "_as_parameter_", None)
        if handle is not None and _c is not None:
            _c.dnsarray_free(handle)
            self._as_parameter_ = None

    @classmethod
    def from_values(cls, values):
        """An array holding each of `values` (str or bytes) as it is: no
        text is read, so spaces, braces, semicolons and empty values stay.

            >>> DnsArray.from_values(["a b", ""]).to_list()
            ['a b', '']
        """
        if isinstance(values, (str, bytes, bytearray, memoryview)):
            raise TypeError("from_values takes an iterable of values, not one %s" % type(values).__name__)
        array = cls()
        for value in values:
            array.add(value)
        return array

    @classmethod
    def read_checked(cls, text, **rules):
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
    def read_strict(cls, text, *, fail_on=None, **rules):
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
        c_rules = _rules(**_rule_arguments(rules))
        data = _encode(text, "text")
        array = cls()
        first = _Finding()
        rc = _c.dnsarray_read_strict(array, data, len(data), c_rules, mask, ctypes.byref(first))
        if rc == -errno.EBADMSG:
            raise ReadError(Finding._from_c(first))
        _check(rc)
        return array

    def read(self, text, **rules):
        """Appends the values of `text`, read under the keyword rules of
        DnsArray(), and gives the list of findings (see read_checked)."""
        c_rules = _rules(**_rule_arguments(rules))
        data = _encode(text, "text")
        block = ctypes.POINTER(_Finding)()
        count = ctypes.c_size_t()
        self._changes += 1
        rc = _c.dnsarray_read_checked(self, data, len(data), c_rules, ctypes.byref(block), ctypes.byref(count))
        if rc != -errno.E2BIG:  # a limit stopped the read: its finding says so
            _check(rc)
        try:
            return [Finding._from_c(block[i]) for i in range(count.value)]
        finally:
            _free(block)

    def __len__(self):
        """The number of values."""
        return _c.dnsarray_size(self)

    def __iter__(self):
        """Walks the values lazily, in order. Changing the array during the
        walk makes the next step raise RuntimeError, as for a dict."""
        return self._walk(True)

    def _walk(self, decode):
        cursor = _Cursor()
        value = ctypes.POINTER(ctypes.c_char)()
        length = ctypes.c_size_t()
        cursor_ref, value_ref, length_ref = ctypes.byref(cursor), ctypes.byref(value), ctypes.byref(length)
        step = _c.step
        changes = self._changes
        _c.dnsarray_cursor_init(cursor_ref, self)
        while True:
            if self._changes != changes:
                raise RuntimeError("DnsArray changed during iteration")
            if not step(cursor_ref, value_ref, length_ref):
                return
            # Slicing the pointer copies the bytes out, NUL bytes included.
            data = value[: length.value]
            yield data.decode("utf-8", "surrogateescape") if decode else data

    def __contains__(self, value):
        """Whether a value equals `value` (str or bytes) byte for byte: no
        case folding, and a prefix is no match."""
        data = _encode(value)
        return _c.dnsarray_contains(self, data, len(data))

    def __eq__(self, other):
        """Whether both arrays hold equal values in the same order."""
        if not isinstance(other, DnsArray):
            return NotImplemented
        return _c.dnsarray_equal(self, other)

    __hash__ = None  # it changes

    def add(self, value):
        """Appends `value` (str or bytes) as it is, after the last value."""
        data = _encode(value)
        self._changes += 1
        _check(_c.dnsarray_add(self, data, len(data)))

    def remove(self, value):
        """Erases every value equal to `value` and gives how many it erased
        (0 when none)."""
        data = _encode(value)
        self._changes += 1
        return _c.dnsarray_remove(self, data, len(data))

    def clear(self):
        """Erases every value."""
        self._changes += 1
        _c.dnsarray_clear(self)

    def copy(self):
        """A new, independent array with the same values."""
        handle = ctypes.c_void_p()
        _check(_c.dnsarray_copy(self, ctypes.byref(handle)))
        array = DnsArray.__new__(type(self))
        array._as_parameter_ = handle
        array._changes = 0
        return array

    __copy__ = copy

    def __deepcopy__(self, memo):
        return self.copy()

    def remove_duplicates(self):
        """Erases every value equal to one before it, keeping the first of
        each where it stands, and gives how many it erased.

            >>> a = DnsArray("b; a; b; a; c")
            >>> a.remove_duplicates(), a.to_list()
            (2, ['b', 'a', 'c'])
        """
        removed = ctypes.c_size_t()
        self._changes += 1
        _check(_c.dnsarray_remove_duplicates(self, ctypes.byref(removed)))
        return removed.value

    def to_list(self):
        """The values as a list of str."""
        return list(self._walk(True))

    def to_bytes_list(self):
        """The values as a list of bytes, every byte kept, NUL bytes too."""
        return list(self._walk(False))

    def __bytes__(self):
        """The written form as bytes: see __str__."""
        text = ctypes.c_void_p()
        length = ctypes.c_size_t()
        _check(_c.dnsarray_to_text(self, ctypes.byref(text), ctypes.byref(length)))
        try:
            return ctypes.string_at(text.value, length.value)
        finally:
            _free(text)

    def __str__(self):
        """The written form: '{ ', each value up to its first NUL byte and
        '; ', then '}'. It reads back to the same values when each is
        non-empty and holds no space, brace, semicolon or NUL byte."""
        return _decode(bytes(self))

    def __repr__(self):
        """A form that reads back: DnsArray.from_values([...])."""
        return "DnsArray.from_values(%r)" % (self.to_list(),)


def first_unwritable(value, **rules):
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
    found = _check(_c.dnsarray_first_unwritable(data, len(data), _rules(**_rule_arguments(rules)), ctypes.byref(at)))
    return at.value if found else None


def _rule_arguments(rules):
    allowed = ("white_space", "comments", "max_values", "max_value_bytes")
    unknown = sorted(set(rules) - set(allowed))
    if unknown:
        raise TypeError("unknown rule %s; the rules are %s" % (", ".join(unknown), ", ".join(allowed)))
    arguments = {"white_space": "spaces", "comments": False, "max_values": 0, "max_value_bytes": 0}
    arguments.update(rules)
    return arguments
