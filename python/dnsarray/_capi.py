# SPDX-License-Identifier: MIT
"""The C interface: its table of prototypes and structures, the library's loading,
and the byte boundary (values in as bytes, out as str)."""

from __future__ import annotations

import ctypes
import errno
import os
from typing import Any, Dict, Union

# What the module takes as a value or a text, and as a file name.
Value = Union[str, bytes, bytearray, memoryview]
FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class _Rules(ctypes.Structure):
    _fields_ = [
        ("flags", ctypes.c_uint),
        ("max_values", ctypes.c_size_t),
        ("max_value_bytes", ctypes.c_size_t),
    ]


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


class _View(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("size", ctypes.c_size_t)]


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


class _StatementBlock(ctypes.Structure):
    _fields_ = [("list", _StatementList), ("statements", ctypes.c_int), ("elements", ctypes.c_size_t)]


class _ListView(ctypes.Structure):
    _fields_ = [
        ("list", _StatementList),
        ("elements", ctypes.c_size_t),
        ("values", ctypes.POINTER(_View)),
        ("places", ctypes.POINTER(_Place)),
        ("count", ctypes.c_size_t),
    ]


# dnsarray_visit_lists's callback.
_ListVisit = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_ListView), ctypes.c_void_p)


class _StatementFinding(ctypes.Structure):
    _fields_ = [("finding", _Finding), ("message", ctypes.c_void_p)]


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


class _EditReport(ctypes.Structure):
    _fields_ = [
        ("lists", ctypes.c_size_t),
        ("removed", ctypes.c_size_t),
        ("added", ctypes.c_size_t),
        ("unmatched", ctypes.c_size_t),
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
    "dnsarray_view *": ctypes.POINTER(_View),
    "const dnsarray_rules *": ctypes.POINTER(_Rules),
    "const dnsarray_check_rules *": ctypes.POINTER(_CheckRules),
    "dnsarray_finding *": ctypes.POINTER(_Finding),
    "dnsarray_finding **": ctypes.POINTER(ctypes.POINTER(_Finding)),
    "dnsarray_reader *": ctypes.c_void_p,
    "dnsarray_values *": ctypes.c_void_p,
    "const dnsarray_statement_rules *": ctypes.POINTER(_StatementRules),
    "dnsarray_list_lookup *": ctypes.POINTER(_ListLookup),
    "dnsarray_statement_list **": ctypes.POINTER(ctypes.POINTER(_StatementList)),
    "dnsarray_statement_list *": ctypes.POINTER(_StatementList),
    "dnsarray_statement_block **": ctypes.POINTER(ctypes.POINTER(_StatementBlock)),
    "dnsarray_statement_block *": ctypes.POINTER(_StatementBlock),
    "dnsarray_statement_finding **": ctypes.POINTER(ctypes.POINTER(_StatementFinding)),
    "dnsarray_statement_finding *": ctypes.POINTER(_StatementFinding),
    "const dnsarray_edits *": ctypes.POINTER(_Edits),
    "dnsarray_edit_result *": ctypes.POINTER(_EditResult),
    "dnsarray_edit_report *": ctypes.POINTER(_EditReport),
    "const char * const *": ctypes.POINTER(ctypes.c_char_p),
    "int (*)(const char *, size_t, void *)": ctypes.CFUNCTYPE(
        ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p
    ),
    "int (*)(const dnsarray_list_view *, void *)": _ListVisit,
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
    ("size_t", "dnsarray_cursor_next_views", ("dnsarray_cursor *", "dnsarray_view *", "size_t")),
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
        (
            "dnsarray *",
            "const char *",
            "size_t",
            "const dnsarray_check_rules *",
            "dnsarray_finding **",
            "size_t *",
        ),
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
        (
            "dnsarray *",
            "const char *",
            "size_t",
            "const char *",
            "size_t",
            "const dnsarray_statement_rules *",
            "dnsarray_list_lookup *",
        ),
    ),
    ("void", "dnsarray_list_lookup_release", ("dnsarray_list_lookup *",)),
    (
        "int",
        "dnsarray_list_paths",
        (
            "const char *",
            "size_t",
            "const dnsarray_statement_rules *",
            "dnsarray_statement_list **",
            "size_t *",
            "dnsarray_finding **",
            "size_t *",
        ),
    ),
    ("void", "dnsarray_statement_lists_free", ("dnsarray_statement_list *", "size_t")),
    ("void", "dnsarray_statement_lists_release", ("dnsarray_statement_list **", "size_t *")),
    (
        "int",
        "dnsarray_select_blocks",
        (
            "const char *",
            "size_t",
            "const char *",
            "size_t",
            "int",
            "const dnsarray_statement_rules *",
            "dnsarray_statement_block **",
            "size_t *",
            "char **",
            "dnsarray_finding **",
            "size_t *",
        ),
    ),
    ("void", "dnsarray_statement_blocks_free", ("dnsarray_statement_block *", "size_t")),
    (
        "int",
        "dnsarray_visit_lists",
        (
            "const char *",
            "size_t",
            "const char *",
            "size_t",
            "const dnsarray_statement_rules *",
            "int (*)(const dnsarray_list_view *, void *)",
            "void *",
            "char **",
            "dnsarray_finding **",
            "size_t *",
        ),
    ),
    (
        "int",
        "dnsarray_check_statements",
        (
            "const char *",
            "size_t",
            "const dnsarray_statement_rules *",
            "dnsarray_statement_finding **",
            "size_t *",
        ),
    ),
    ("void", "dnsarray_statement_findings_free", ("dnsarray_statement_finding *", "size_t")),
    (
        "int",
        "dnsarray_edit_list",
        (
            "const char *",
            "size_t",
            "const dnsarray_rules *",
            "const dnsarray_edits *",
            "dnsarray_edit_result *",
        ),
    ),
    (
        "int",
        "dnsarray_edit_at",
        (
            "const char *",
            "size_t",
            "const char *",
            "size_t",
            "const dnsarray_statement_rules *",
            "const dnsarray_edits *",
            "dnsarray_edit_result *",
        ),
    ),
    ("void", "dnsarray_edit_result_release", ("dnsarray_edit_result *",)),
    (
        "int",
        "dnsarray_edit_list_report",
        (
            "const char *",
            "size_t",
            "const dnsarray_rules *",
            "const dnsarray_edits *",
            "dnsarray_edit_result *",
            "dnsarray_edit_report *",
        ),
    ),
    (
        "int",
        "dnsarray_edit_paths",
        (
            "const char *",
            "size_t",
            "const char * const *",
            "size_t",
            "const dnsarray_statement_rules *",
            "const dnsarray_edits *",
            "dnsarray_edit_result *",
            "dnsarray_edit_report *",
        ),
    ),
    ("const char *", "dnsarray_version", ()),
    (
        "int",
        "dnsarray_visit_values",
        (
            "const char *",
            "size_t",
            "const dnsarray_rules *",
            "int (*)(const char *, size_t, void *)",
            "void *",
        ),
    ),
    ("int", "dnsarray_count_values", ("const char *", "size_t", "const dnsarray_rules *", "size_t *")),
    ("dnsarray_values *", "dnsarray_values_new", ("const char *", "size_t", "const dnsarray_rules *")),
    ("void", "dnsarray_values_free", ("dnsarray_values *",)),
    ("int", "dnsarray_values_pack", ("dnsarray_values *", "char *", "size_t", "size_t *", "size_t *")),
)


# The C structures, field by field, for the same test.
STRUCTURES = {
    "dnsarray_rules": _Rules,
    "dnsarray_check_rules": _CheckRules,
    "dnsarray_finding": _Finding,
    "dnsarray_cursor": _Cursor,
    "dnsarray_view": _View,
    "dnsarray_statement_rules": _StatementRules,
    "dnsarray_place": _Place,
    "dnsarray_statement_list": _StatementList,
    "dnsarray_statement_block": _StatementBlock,
    "dnsarray_list_view": _ListView,
    "dnsarray_statement_finding": _StatementFinding,
    "dnsarray_list_lookup": _ListLookup,
    "dnsarray_edits": _Edits,
    "dnsarray_edit_result": _EditResult,
    "dnsarray_edit_report": _EditReport,
}

# The header's constants that the module relies on.
_ALL_WHITE_SPACE = 0x1
_COMMENTS = 0x2
_EDIT_UNIQUE = 0x1
_EDIT_ADD_IF_ABSENT = 0x2
_EDIT_IGNORE_CASE = 0x4
_EDIT_CREATE = 0x8
_NO_VALUE = ctypes.c_size_t(-1).value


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
            "(apt install libdnsarray0), or set DNSARRAY_LIBRARY to the path of a build of it"
            % (path, error),
            name=__package__,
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
