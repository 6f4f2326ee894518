# SPDX-License-Identifier: MIT
"""Configuration and statement files read, listed and edited, and the edit of a
text in its own layout; a file is replaced whole or not at all."""

from __future__ import annotations

import ctypes
import difflib
import errno
import os
import warnings
from typing import Any, Dict, Iterable, List, Literal, NamedTuple, Optional, Tuple, Union, overload

from ._capi import (
    FileName,
    Value,
    _Finding,
    _EDIT_ADD_IF_ABSENT,
    _EDIT_CREATE,
    _EDIT_IGNORE_CASE,
    _EDIT_UNIQUE,
    _EditReport,
    _EditResult,
    _Edits,
    _ListLookup,
    _ListVisit,
    _StatementBlock,
    _StatementFinding,
    _StatementList,
    _NO_VALUE,
    _c,
    _check,
    _free,
    _decode,
    _encode,
    _free,
)
from ._rules import (
    _FILE_RULES,
    _WORD,
    EditError,
    Finding,
    FindingWarning,
    PathError,
    _bytes,
    _findings,
    _layout,
    _rules,
    _statement_rules,
)
from ._array import DnsArray, _snapshot


def _warn_findings(rc: int, block: Any, count: int, name: str) -> None:
    """Each finding of a C block said as a FindingWarning when the read gave
    `rc` 0 (a limit's stop is raised by the caller, with what it stopped),
    then the block freed: what a listing read past one may not be what the
    file means."""
    try:
        if rc == 0:
            for finding in _findings(block, count, name):
                warnings.warn(FindingWarning(finding), stacklevel=3)
    finally:
        if block:
            _free(ctypes.cast(block, ctypes.c_void_p))


def _selected_or_raise(rc: int, name: str, message: Any, block: Any, count: int) -> None:
    """What a selection or visit of a statement text came to: its findings
    said (_warn_findings), ValueError with its message for a malformed pattern
    or a limit's stop, else rc as _check reads it; the message freed."""
    try:
        _warn_findings(rc, block, count, name)
        if rc in (-errno.EBADMSG, -errno.E2BIG):
            raise ValueError("%s: %s" % (name, _string(message.value)))
        _check(rc)
    finally:
        if message.value:
            _free(message.value)


_BOM = b"\xef\xbb\xbf"


class _Span(ctypes.Structure):
    _fields_ = [("data", ctypes.c_char_p), ("length", ctypes.c_size_t)]


# The file library's C interface (<dnsarray/files.h>): (result, name, parameters).
FILES_PROTOTYPES = [
    ("int", "dnsarray_files_open", ("const char * const *", "size_t", "dnsarray_edited_files **", "char **")),
    (
        "int",
        "dnsarray_files_text",
        ("dnsarray_edited_files *", "size_t", "const char **", "size_t *", "char **"),
    ),
    (
        "int",
        "dnsarray_files_replace",
        ("dnsarray_edited_files *", "size_t", "const dnsarray_span *", "size_t", "char **"),
    ),
    (
        "int",
        "dnsarray_files_replace_from",
        ("dnsarray_edited_files *", "size_t", "dnsarray_span_source", "void *", "char **"),
    ),
    ("int", "dnsarray_files_commit", ("dnsarray_edited_files *", "const char *", "char **")),
    ("void", "dnsarray_files_close", ("dnsarray_edited_files *",)),
    (
        "int",
        "dnsarray_includes_open",
        (
            "const char *",
            "const char *",
            "size_t",
            "const char *",
            "unsigned",
            "dnsarray_include_tree **",
            "char **",
        ),
    ),
    (
        "int",
        "dnsarray_includes_files",
        ("const dnsarray_include_tree *", "const dnsarray_included_file **", "size_t *"),
    ),
    (
        "int",
        "dnsarray_includes_problems",
        ("const dnsarray_include_tree *", "const dnsarray_include_problem **", "size_t *"),
    ),
    (
        "int",
        "dnsarray_includes_holding",
        ("const dnsarray_include_tree *", "const char *", "size_t", "size_t *", "size_t *", "char **"),
    ),
    (
        "int",
        "dnsarray_includes_edit",
        ("dnsarray_include_tree * const *", "size_t", "dnsarray_edited_files **", "char **"),
    ),
    (
        "int",
        "dnsarray_includes_paths",
        (
            "const dnsarray_include_tree *",
            "const char *",
            "size_t",
            "size_t",
            "size_t",
            "char **",
            "size_t *",
            "char **",
        ),
    ),
    (
        "int",
        "dnsarray_includes_in_list",
        ("const dnsarray_include_tree *", "size_t", "const char *", "size_t", "size_t *"),
    ),
    ("void", "dnsarray_includes_close", ("dnsarray_include_tree *",)),
    ("int", "dnsarray_output_open", ("const char *", "dnsarray_output_file **", "int *", "char **")),
    ("int", "dnsarray_output_commit", ("dnsarray_output_file *", "char **")),
    ("void", "dnsarray_output_close", ("dnsarray_output_file *",)),
]


class _IncludedFile(ctypes.Structure):
    _fields_ = [
        ("path", ctypes.c_char_p),
        ("name", ctypes.c_char_p),
        ("text", ctypes.c_void_p),
        ("length", ctypes.c_size_t),
        ("parent", ctypes.c_size_t),
        ("line", ctypes.c_size_t),
        ("column", ctypes.c_size_t),
        ("within", ctypes.c_char_p),
        ("in_list", ctypes.c_int),
        ("standings", ctypes.POINTER(ctypes.c_char_p)),
        ("standing_count", ctypes.c_size_t),
    ]


class _IncludeProblem(ctypes.Structure):
    _fields_ = [("error", ctypes.c_int), ("file", ctypes.c_size_t), ("message", ctypes.c_char_p)]


_FILES_TYPES: Dict[str, Any] = {
    "int": ctypes.c_int,
    "void": None,
    "size_t": ctypes.c_size_t,
    "const char *": ctypes.c_char_p,
    "const char * const *": ctypes.POINTER(ctypes.c_char_p),
    "const char **": ctypes.POINTER(ctypes.c_void_p),
    "char **": ctypes.POINTER(ctypes.c_void_p),
    "size_t *": ctypes.POINTER(ctypes.c_size_t),
    "int *": ctypes.POINTER(ctypes.c_int),
    "dnsarray_edited_files *": ctypes.c_void_p,
    "dnsarray_edited_files **": ctypes.POINTER(ctypes.c_void_p),
    "dnsarray_output_file *": ctypes.c_void_p,
    "dnsarray_output_file **": ctypes.POINTER(ctypes.c_void_p),
    "const dnsarray_span *": ctypes.POINTER(_Span),
    "unsigned": ctypes.c_uint,
    "void *": ctypes.c_void_p,
    "dnsarray_span_source": ctypes.CFUNCTYPE(
        ctypes.c_size_t, ctypes.c_void_p, ctypes.POINTER(_Span), ctypes.c_size_t
    ),
    "dnsarray_include_tree *": ctypes.c_void_p,
    "const dnsarray_include_tree *": ctypes.c_void_p,
    "dnsarray_include_tree **": ctypes.POINTER(ctypes.c_void_p),
    "dnsarray_include_tree * const *": ctypes.POINTER(ctypes.c_void_p),
    "const dnsarray_included_file **": ctypes.POINTER(ctypes.POINTER(_IncludedFile)),
    "const dnsarray_include_problem **": ctypes.POINTER(ctypes.POINTER(_IncludeProblem)),
}
_files_library: Any = None


def _load_files() -> Any:
    """The file library, loaded at the first edit: a program that only reads
    needs no command package."""
    global _files_library
    if _files_library is None:
        path = os.environ.get("DNSARRAY_FILES_LIBRARY") or "libdnsarray-files.so.0"
        try:
            # Not PyDLL: a call may wait for another's lock, and must let the
            # other threads (the lock's holder among them) run meanwhile.
            library = ctypes.CDLL(path)
        except OSError as error:
            raise ImportError(
                "edit_file replaces files through %s, which cannot be loaded (%s): install the "
                "libdnsarray-files0 package (apt install libdnsarray-files0), or set DNSARRAY_FILES_LIBRARY to the path of a build of it"
                % (path, error),
                name=__package__,
            ) from error
        for result, name, parameters in FILES_PROTOTYPES:
            function = getattr(library, name)
            function.restype = _FILES_TYPES[result]
            function.argtypes = [_FILES_TYPES[p] for p in parameters]
        _files_library = library
    return _files_library


def _files_failed(rc: int, message: ctypes.c_void_p) -> None:
    """Raises what a failed call of the file library says: MemoryError, or
    OSError (its subclass for the errno) with the command's message."""
    if rc == 0:
        return
    text = None
    if message.value is not None:
        text = _decode(ctypes.string_at(message.value))
        _free(message)
    if rc == -errno.ENOMEM or text is None:
        raise MemoryError()
    raise OSError(-rc, text)


class _EditedFiles:
    """The files of an edit, open and locked by the file library until
    close(): one file, or every file of an include tree (tree=)."""

    def __init__(self, file: Optional[FileName], tree: Optional["_IncludeTree"] = None) -> None:
        self._lib = _load_files()
        self._handle = ctypes.c_void_p()
        message = ctypes.c_void_p()
        if tree is not None:
            trees = (ctypes.c_void_p * 1)(tree._handle.value)
            rc = self._lib.dnsarray_includes_edit(trees, 1, ctypes.byref(self._handle), ctypes.byref(message))
        else:
            assert file is not None
            name = os.fsencode(file)
            if b"\0" in name:
                raise ValueError("a file name holds no NUL byte")
            names = (ctypes.c_char_p * 1)(name)
            rc = self._lib.dnsarray_files_open(names, 1, ctypes.byref(self._handle), ctypes.byref(message))
        _files_failed(rc, message)

    def text(self, i: int = 0) -> bytes:
        data = ctypes.c_void_p()
        length = ctypes.c_size_t()
        message = ctypes.c_void_p()
        rc = self._lib.dnsarray_files_text(
            self._handle, i, ctypes.byref(data), ctypes.byref(length), ctypes.byref(message)
        )
        _files_failed(rc, message)
        return ctypes.string_at(data.value, length.value) if data.value is not None else b""

    def replace(self, content: bytes, i: int = 0) -> None:
        span = _Span(content, len(content))
        message = ctypes.c_void_p()
        rc = self._lib.dnsarray_files_replace(self._handle, i, ctypes.byref(span), 1, ctypes.byref(message))
        _files_failed(rc, message)

    def commit(self) -> None:
        message = ctypes.c_void_p()
        _files_failed(self._lib.dnsarray_files_commit(self._handle, None, ctypes.byref(message)), message)

    def close(self) -> None:
        if self._handle:
            self._lib.dnsarray_files_close(self._handle)
            self._handle = ctypes.c_void_p()


def _nul_separated(address: Optional[int], count: int) -> List[bytes]:
    """`count` strings, each ending in NUL, one after the other from `address`."""
    out = []
    at = address or 0
    for _ in range(count):
        one = ctypes.string_at(at)
        out.append(one)
        at += len(one) + 1
    return out


class _IncludeTree:
    """A statement file and the files its includes reach, by the file
    library's rule (the command's): one root, by default the file's folder;
    a file outside it not followed (a warning says so); a file missing or a
    cycle an OSError (FileNotFoundError, or errno ELOOP)."""

    def __init__(self, file: FileName, root: Optional[FileName], follow: bool = True) -> None:
        self._lib = _load_files()
        self._handle = ctypes.c_void_p()
        name = os.fsencode(file)
        top = None if root is None else os.fsencode(root)
        if b"\0" in name or (top is not None and b"\0" in top):
            raise ValueError("a file name holds no NUL byte")
        message = ctypes.c_void_p()
        rc = self._lib.dnsarray_includes_open(
            name, None, 0, top, 1 if follow else 0, ctypes.byref(self._handle), ctypes.byref(message)
        )
        _files_failed(rc, message)
        try:
            problems = ctypes.POINTER(_IncludeProblem)()
            count = ctypes.c_size_t()
            self._lib.dnsarray_includes_problems(self._handle, ctypes.byref(problems), ctypes.byref(count))
            for i in range(count.value):
                p = problems[i]
                said = _decode(p.message)
                if p.error == 0:
                    warnings.warn(said + "; name a folder that holds it with root=", stacklevel=3)
                else:
                    raise OSError(p.error, said)
        except BaseException:
            self.close()
            raise

    def files(self) -> List[Tuple[str, bytes]]:
        """(name as messages show it, text) of each file, the first first."""
        files = ctypes.POINTER(_IncludedFile)()
        count = ctypes.c_size_t()
        self._lib.dnsarray_includes_files(self._handle, ctypes.byref(files), ctypes.byref(count))
        return [
            (_decode(f.name), ctypes.string_at(f.text, f.length) if f.length else b"")
            for f in (files[i] for i in range(count.value))
        ]

    def standings(self) -> List[List[str]]:
        """Where each file stands: the paths of the blocks its includes stand in ('' at the top)."""
        files = ctypes.POINTER(_IncludedFile)()
        count = ctypes.c_size_t()
        self._lib.dnsarray_includes_files(self._handle, ctypes.byref(files), ctypes.byref(count))
        return [
            [_decode(f.standings[k]) for k in range(f.standing_count)]
            for f in (files[i] for i in range(count.value))
        ]

    def local_paths(self, path: str, i: int, standing: int = -1) -> List[str]:
        """What `path` of the whole is inside file `i` standing at `standing`
        (-1: at each), as dnsarray_includes_paths gives it."""
        encoded = _encode(path, "path")
        paths = ctypes.c_void_p()
        count = ctypes.c_size_t()
        message = ctypes.c_void_p()
        rc = self._lib.dnsarray_includes_paths(
            self._handle,
            encoded,
            len(encoded),
            i,
            ctypes.c_size_t(standing).value,
            ctypes.byref(paths),
            ctypes.byref(count),
            ctypes.byref(message),
        )
        _files_failed(rc, message)
        try:
            return [_decode(p) for p in _nul_separated(paths.value, count.value)]
        finally:
            _free(paths)

    def included_in(self, i: int, path: str) -> Optional[str]:
        """The name of a file included inside file `i`'s list `path`, else None."""
        encoded = _encode(path, "path")
        included = ctypes.c_size_t()
        self._lib.dnsarray_includes_in_list(self._handle, i, encoded, len(encoded), ctypes.byref(included))
        if included.value == ctypes.c_size_t(-1).value:
            return None
        return self.files()[included.value][0]

    def refuse_included(self, i: int, paths: List[str], data: bytes) -> None:
        """EditError when a list that `paths` select in file `i` holds an include."""
        for path in paths:
            for b in select_blocks(text=data, pattern=path):
                name = self.included_in(i, b.path)
                if name is not None:
                    raise EditError(
                        "%s:%d:%d: the list `%s` includes %s, whose elements an edit would not see; "
                        "edit that file alone; nothing written"
                        % (self.files()[i][0], b.line, b.column, b.path, name)
                    )

    def holding(self, path: str) -> List[int]:
        """The files that hold the lists `path` names (dnsarray_includes_holding)."""
        encoded = _encode(path, "path")
        holders = (ctypes.c_size_t * max(len(self.files()), 1))()
        count = ctypes.c_size_t()
        message = ctypes.c_void_p()
        rc = self._lib.dnsarray_includes_holding(
            self._handle, encoded, len(encoded), holders, ctypes.byref(count), ctypes.byref(message)
        )
        if rc == -errno.ENOTUNIQ and message.value is not None:
            text = _decode(ctypes.string_at(message.value))
            _free(message)
            raise PathError(text)
        _files_failed(rc, message)
        return [holders[i] for i in range(count.value)]

    def close(self) -> None:
        if self._handle:
            self._lib.dnsarray_includes_close(self._handle)
            self._handle = ctypes.c_void_p()


class ListPath(NamedTuple):
    """A list of a statement file: the path that selects exactly it, and
    where its statement's first word stands (line and column 1-based, the
    column and offset in bytes)."""

    path: str
    line: int
    column: int
    offset: int


class FileListPath(NamedTuple):
    """A list of a file of an include tree, as list_paths(includes=True)
    gives it: the file it lives in (named as messages name it), then what
    ListPath holds."""

    file: str
    path: str
    line: int
    column: int
    offset: int


class Block(NamedTuple):
    """A block of a statement file, as select_blocks() gives it: the path
    that names it, where its statement's first word stands (as ListPath),
    its kind, 'list' (a list of values) or 'statements' (a block of
    statements), and its elements (a list's, a nested list counting one) or
    statements."""

    path: str
    line: int
    column: int
    offset: int
    kind: str
    elements: int


def _read_bytes(file: FileName) -> Tuple[bytes, str]:
    with open(file, "rb") as stream:
        return stream.read(), os.fsdecode(file)


def _statement_input(file: Optional[FileName], text: Optional[Value]) -> Tuple[bytes, Optional[str]]:
    """The bytes of a statement file given as a file or as a text, and the
    name its findings carry (None for a text)."""
    if (file is None) == (text is None):
        raise TypeError("give a file or text=, one of the two")
    if text is not None:
        return _encode(text, "text"), None
    assert file is not None
    return _read_bytes(file)


def _string(address: Optional[int]) -> str:
    return "" if not address else _decode(ctypes.string_at(address))


def _path_failure(rc: int, message: str) -> Exception:
    if rc in (-errno.ENOENT, -errno.ENOTUNIQ, -errno.ENOTDIR):
        return PathError(message)
    return ValueError(message)


def read_file(
    file: Optional[FileName] = None,
    *,
    at: Optional[str] = None,
    text: Optional[Value] = None,
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> Tuple[DnsArray, List[Finding]]:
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
    when the file cannot be read. With text= instead of a file (str or
    bytes), that text is read, and its findings carry no file.

    includes=True (with `at` and a file) follows the file's include
    statements as the dnsarray command does (the file library's rule): each
    name resolves against `root`, by default the file's folder; a file
    outside it is not followed (a UserWarning says so); a file missing is
    FileNotFoundError, a cycle OSError (errno ELOOP). The list is read from
    the one file of the tree that holds it, and its findings carry that
    file, each file read where its include stands (its lists' paths those
    of the block around its include, then their own); PathError when two
    files hold it (a pattern's lists too), or when the list includes a
    file, whose elements would be missing. edit_file(includes=True) refuses
    such a list (EditError).
    """
    if includes or root is not None:
        if at is None or file is None:
            raise TypeError("includes= follows a statement file's includes: it needs a file and at=")
        tree = _IncludeTree(file, root, includes)
        try:
            files = tree.files()
            holders = tree.holding(at)
            local = tree.local_paths(at, holders[0]) or [at]
            included = tree.included_in(holders[0], local[0])
        finally:
            tree.close()
        if len(holders) > 1:
            # One list is read: a pattern's lists in several files would
            # pass for one file's alone.
            names = [files[i][0] for i in holders]
            raise PathError(
                "%s: `%s` selects lists in %s and %s" % (files[0][0], at, ", ".join(names[:-1]), names[-1])
            )
        name, data = files[holders[0]]
        if included is not None:
            raise PathError(
                "%s: the list `%s` includes %s, whose elements are not read as its own: "
                "the values read would not be the whole list" % (name, local[0], included)
            )
        return _read_list(data, name, name, local[0], rules)
    data, given_name = _statement_input(file, text)
    name = "TEXT" if given_name is None else given_name
    if at is not None:
        return _read_list(data, name, given_name, at, rules)
    given = dict(_FILE_RULES)
    given.update(rules)
    c_rules = _rules(given)
    shift = 0
    if data.startswith(_BOM) and given["white_space"] != "ascii":
        data, shift = data[len(_BOM) :], len(_BOM)  # the 'ascii' rule drops it itself
    array = DnsArray()
    return array, array._read(data, c_rules, given_name, shift)


def _read_list(
    data: bytes, name: str, file: Optional[str], at: str, rules: Dict[str, Any]
) -> Tuple[DnsArray, List[Finding]]:
    c_rules = _statement_rules(rules)
    path = _encode(at, "path")
    array = DnsArray()
    lookup = _ListLookup()
    rc = _c.dnsarray_read_list(array, data, len(data), path, len(path), c_rules, ctypes.byref(lookup))
    if rc in (-errno.EINVAL, -errno.ENOMEM):
        _check(rc)
    try:
        findings = _findings(lookup.findings, lookup.finding_count, file)
        if rc < 0:
            raise _path_failure(rc, "%s: %s" % (name, _string(lookup.message)))
    finally:
        _c.dnsarray_list_lookup_release(ctypes.byref(lookup))
    return array, findings


@overload
def list_paths(
    file: Optional[FileName] = None,
    *,
    text: Optional[Value] = None,
    pattern: Optional[str] = None,
    includes: Literal[False] = False,
    root: None = None,
    **rules: Any,
) -> List[ListPath]:
    ...


@overload
def list_paths(
    file: FileName,
    *,
    text: None = None,
    pattern: Optional[str] = None,
    includes: Literal[True],
    root: Optional[FileName] = None,
    **rules: Any,
) -> List[FileListPath]:
    ...


def list_paths(
    file: Optional[FileName] = None,
    *,
    text: Optional[Value] = None,
    pattern: Optional[str] = None,
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> Union[List[ListPath], List[FileListPath]]:
    """Every list of the statement file `file` (or of text=), in file order,
    each with the path that selects exactly it (for read_file(file,
    at=path)); with `pattern` (such as '** also-notify' or 'view inside **')
    the lists it selects. The rules are the limits max_values (lists
    listed), max_value_bytes and max_depth; ValueError when one stops the
    reading, or for a malformed pattern.

    For example, a file holding 'options { allow-query { any; }; };' gives
    [ListPath(path='options allow-query', line=1, column=11, offset=10)].

    includes=True (with a file; `root` as read_file() takes it) lists the
    lists of every file the include statements reach, each a FileListPath
    that names its file, each file read where its include stands: a file
    included in `view "inside" { ... }` has paths 'view inside zone ...'.
    """
    if includes:
        if file is None:
            raise TypeError("includes=True follows a file's includes: it needs a file")
        tree = _IncludeTree(file, root)
        try:
            files = tree.files()
            # Each file at each place it stands, by what the pattern is there.
            stands: List[Tuple[str, bytes, str, List[Optional[str]]]] = [
                (name, data, within, [None] if pattern is None else list(tree.local_paths(pattern, i, k)))
                for i, ((name, data), withins) in enumerate(zip(files, tree.standings()))
                for k, within in enumerate(withins)
            ]
        finally:
            tree.close()
        out = []
        for name, data, within, local in stands:
            seen = set()  # a list that two of a file's patterns select, once
            for one in local:
                for listed in _listed(data, name, one, rules):
                    if (listed.line, listed.column) in seen:
                        continue
                    seen.add((listed.line, listed.column))
                    path = within + " " + listed.path if within else listed.path
                    out.append(FileListPath(name, path, listed.line, listed.column, listed.offset))
        return out
    data, given_name = _statement_input(file, text)
    return _listed(data, "TEXT" if given_name is None else given_name, pattern, rules)


def _listed(data: bytes, name: str, pattern: Optional[str], rules: Dict[str, Any]) -> List[ListPath]:
    """list_paths() of one text, its findings named as in `name`."""
    if pattern is not None:
        return [
            ListPath(b.path, b.line, b.column, b.offset) for b in _selected(data, name, pattern, False, rules)
        ]
    c_rules = _statement_rules(rules)
    lists = ctypes.POINTER(_StatementList)()
    count = ctypes.c_size_t()
    found = ctypes.POINTER(_Finding)()
    found_count = ctypes.c_size_t()
    rc = _c.dnsarray_list_paths(
        data,
        len(data),
        c_rules,
        ctypes.byref(lists),
        ctypes.byref(count),
        ctypes.byref(found),
        ctypes.byref(found_count),
    )
    _warn_findings(rc, found, found_count.value, name)
    try:
        if rc == -errno.E2BIG:
            raise ValueError("%s: a limit stopped the reading: %r" % (name, rules))
        _check(rc)
        return [
            ListPath(
                _decode(ctypes.string_at(item.path, item.path_length)), item.line, item.column, item.offset
            )
            for item in (lists[i] for i in range(count.value))
        ]
    finally:
        _c.dnsarray_statement_lists_release(ctypes.byref(lists), ctypes.byref(count))


def select_blocks(
    file: Optional[FileName] = None,
    *,
    text: Optional[Value] = None,
    pattern: Optional[str] = None,
    statements: bool = False,
    **rules: Any,
) -> List[Block]:
    """The blocks of the statement file `file` (or of text=) that `pattern`
    selects, every block when it is None, in the text order of their '{':
    lists of values, and with statements=True blocks of statements too, each
    a Block that says which. ValueError for a malformed pattern or a limit
    that stops the reading.

    For example, 'zone "a" { also-notify { 192.0.2.1; }; };' with
    pattern='zone * also-notify' gives [Block(path='zone a also-notify',
    line=1, column=12, offset=11, kind='list', elements=1)].
    """
    data, given_name = _statement_input(file, text)
    return _selected(data, "TEXT" if given_name is None else given_name, pattern, statements, rules)


def _selected(
    data: bytes, name: str, pattern: Optional[str], statements: bool, rules: Dict[str, Any]
) -> List[Block]:
    """select_blocks() of one text, its findings named as in `name`."""
    c_rules = _statement_rules(rules)
    encoded = None if pattern is None else _encode(pattern, "pattern")
    blocks = ctypes.POINTER(_StatementBlock)()
    count = ctypes.c_size_t()
    message = ctypes.c_void_p()
    found = ctypes.POINTER(_Finding)()
    found_count = ctypes.c_size_t()
    rc = _c.dnsarray_select_blocks(
        data,
        len(data),
        encoded,
        _NO_VALUE if encoded is None else len(encoded),  # DNSARRAY_NUL_TERMINATED: no pattern
        1 if statements else 0,
        c_rules,
        ctypes.byref(blocks),
        ctypes.byref(count),
        ctypes.byref(message),
        ctypes.byref(found),
        ctypes.byref(found_count),
    )
    try:
        _selected_or_raise(rc, name, message, found, found_count.value)
        return [
            Block(
                _decode(ctypes.string_at(b.list.path, b.list.path_length)),
                b.list.line,
                b.list.column,
                b.list.offset,
                "statements" if b.statements else "list",
                b.elements,
            )
            for b in (blocks[i] for i in range(count.value))
        ]
    finally:
        _c.dnsarray_statement_blocks_free(blocks, count.value)


class ListValues(NamedTuple):
    """A list of a statement file, as read_lists() gives it: its Block and
    its values, each as read_file(file, at=block.path) gives them."""

    block: Block
    values: List[str]


def read_lists(
    file: Optional[FileName] = None,
    *,
    text: Optional[Value] = None,
    pattern: Optional[str] = None,
    **rules: Any,
) -> List[ListValues]:
    """Every list of the statement file `file` (or of text=) that `pattern`
    selects (every list when it is None), with its values, in one read and
    in the text order of their '{': what read_file(file, at=path) gives for
    each path that list_paths(file, pattern=pattern) lists, without reading
    the file again for each. The rules are the limits max_values (values of
    one list), max_value_bytes and max_depth; ValueError when one stops the
    reading, or for a malformed pattern.

    For example, 'zone "a" { also-notify { 192.0.2.1; 192.0.2.2; }; };'
    with pattern='** also-notify' gives one ListValues whose block.path is
    'zone a also-notify' and whose values are ['192.0.2.1', '192.0.2.2'].
    """
    data, given_name = _statement_input(file, text)
    name = "TEXT" if given_name is None else given_name
    c_rules = _statement_rules(rules)
    encoded = None if pattern is None else _encode(pattern, "pattern")
    found: List[ListValues] = []

    def visit(view: Any, _user: Any) -> int:
        item = view.contents
        l = item.list
        block = Block(
            _decode(ctypes.string_at(l.path, l.path_length)),
            l.line,
            l.column,
            l.offset,
            "list",
            item.elements,
        )
        found.append(
            ListValues(block, [_decode(ctypes.string_at(v.data, v.size)) for v in item.values[: item.count]])
        )
        return 0

    message = ctypes.c_void_p()
    said = ctypes.POINTER(_Finding)()
    said_count = ctypes.c_size_t()
    rc = _c.dnsarray_visit_lists(
        data,
        len(data),
        encoded,
        _NO_VALUE if encoded is None else len(encoded),  # DNSARRAY_NUL_TERMINATED: no pattern
        c_rules,
        _ListVisit(visit),
        None,
        ctypes.byref(message),
        ctypes.byref(said),
        ctypes.byref(said_count),
    )
    _selected_or_raise(rc, name, message, said, said_count.value)
    return found


def check_statements(
    file: Optional[FileName] = None,
    *,
    text: Optional[Value] = None,
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> List[Finding]:
    """The whole-file check of the statement file `file` (or of text=): every
    finding, in file order, each message saying what to fix (str() gives
    'FILE:LINE:COL: MESSAGE' for a file). An empty list for a file that reads
    as it is meant. ValueError when a limit stops the reading.

    For example, text='options {\n  recursion yes\n  allow-query { any; };\n};\n'
    gives one finding, 'run_on_statement' at 2:16: a ';' likely missing after
    `recursion yes`.

    includes=True (with a file; `root` as read_file() takes it) checks every
    file the include statements reach, in the order `dnsarray --check` does,
    each finding carrying its file.
    """
    if includes or root is not None:
        if file is None:
            raise TypeError("includes= follows a file's includes: it needs a file")
        tree = _IncludeTree(file, root, includes)
        try:
            files = tree.files()
        finally:
            tree.close()
        return [
            Finding(f.kind, f.offset, f.line, f.column, f.value, f.message, name)
            for name, data in files
            for f in check_statements(text=data, **rules)
        ]
    data, given_name = _statement_input(file, text)
    c_rules = _statement_rules(rules)
    found = ctypes.POINTER(_StatementFinding)()
    count = ctypes.c_size_t()
    rc = _c.dnsarray_check_statements(data, len(data), c_rules, ctypes.byref(found), ctypes.byref(count))
    try:
        if rc == -errno.E2BIG:
            raise ValueError("%s: a limit stopped the reading: %r" % (given_name or "TEXT", rules))
        _check(rc)
        if not count.value:
            return []
        size = ctypes.sizeof(_StatementFinding)
        at = _StatementFinding.message.offset // _WORD
        messages = map(_string, _bytes(found, count.value * size).cast("N")[at :: size // _WORD])
        return _findings(found, count.value, given_name, 0, _STATEMENT_LAYOUT, messages)
    finally:
        _c.dnsarray_statement_findings_free(found, count.value)


_STATEMENT_LAYOUT = _layout(_StatementFinding, _StatementFinding.finding.offset)


def _edited(rc: int, result: Any) -> bytes:
    """The text of an edit's C result, or its refusal raised; released either way."""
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
        return ctypes.string_at(result.text, result.length)
    finally:
        _c.dnsarray_edit_result_release(ctypes.byref(result))


def _edits(add: Iterable[Value], remove: Iterable[Value], flags: int) -> Tuple[Any, List[Any]]:
    added = _snapshot(add)
    removed = _snapshot(remove)
    for data in added + removed:
        if b"\0" in data:
            raise ValueError("an edited value holds no NUL byte")
    arrays = [(ctypes.c_char_p * len(values))(*values) for values in (added, removed)]
    edits = _Edits(arrays[0], len(added), arrays[1], len(removed), flags)
    return edits, arrays  # the arrays live as long as the edits use them


def _edit_flags(unique: bool, add_if_absent: bool, ignore_case: bool, create: bool, at: Any) -> int:
    """The C edit flags of an edit call's keywords."""
    if create and at is None:
        raise ValueError("create=True makes a list at a path: it needs `at`")
    return (
        (_EDIT_UNIQUE if unique else 0)
        | (_EDIT_ADD_IF_ABSENT if add_if_absent else 0)
        | (_EDIT_IGNORE_CASE if ignore_case else 0)
        | (_EDIT_CREATE if create else 0)
    )


@overload
def edit_text(
    text: str,
    *,
    at: Optional[str] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    create: bool = False,
    **rules: Any,
) -> str:
    ...


@overload
def edit_text(
    text: Union[bytes, bytearray, memoryview],
    *,
    at: Optional[str] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    create: bool = False,
    **rules: Any,
) -> bytes:
    ...


def edit_text(
    text: Value,
    *,
    at: Optional[str] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    create: bool = False,
    **rules: Any,
) -> Union[str, bytes]:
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
    when the path selects no list or several. create=True (with `at`) makes
    a missing list as the last statement of the block the path's other words
    name, laid out as its statements; PathError when that block is missing
    or several, or when nothing would be added.

        >>> text = "{ 192.0.2.1; 192.0.2.2; } # acl"
        >>> edit_text(text, add=["192.0.2.9"], remove=["192.0.2.1"], white_space="ascii", comments=True)
        '{ 192.0.2.2; 192.0.2.9; } # acl'
    """
    data = _encode(text, "text")
    edits, keep = _edits(add, remove, _edit_flags(unique, add_if_absent, ignore_case, create, at))
    result = _EditResult()
    if at is None:
        rc = _c.dnsarray_edit_list(data, len(data), _rules(rules), ctypes.byref(edits), ctypes.byref(result))
    else:
        path = _encode(at, "path")
        rc = _c.dnsarray_edit_at(
            data,
            len(data),
            path,
            len(path),
            _statement_rules(rules),
            ctypes.byref(edits),
            ctypes.byref(result),
        )
    del keep
    edited = _edited(rc, result)
    return _decode(edited) if isinstance(text, str) else edited


class EditReport(NamedTuple):
    """What edit_text_report() did to the lists of one path (`path` is "" for a
    bare list): the lists it selected, the elements removed, the values added,
    and how many removals matched no element of them."""

    path: str
    lists: int
    removed: int
    added: int
    unmatched: int


def edit_text_report(
    text: Union[str, bytes, bytearray, memoryview],
    *,
    at: Union[None, str, Iterable[str]] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    create: bool = False,
    **rules: Any,
) -> Tuple[Any, List[EditReport]]:
    """As edit_text(), giving (the new text, one EditReport per path). `at`
    may name several paths, or patterns such as "zone ** also-notify": every
    list they select is edited in one run, all or nothing. Under a path an
    element matches word for word (a quoted word is the bare word of the same
    bytes) and an address matches its element whatever port, key or tls words
    follow it. create=True (with `at`) makes a missing list in every block
    that lacks it, as edit_text() does for one path: under a pattern, in each
    block of statements its other words select; each made list counts in
    `lists`, its values in `added`.

        >>> conf = 'zone "a" { also-notify { "lab"; 192.0.2.1 port 53; }; };'
        >>> text, (report,) = edit_text_report(conf, at="zone a also-notify", remove=["lab", "192.0.2.1", "x"])
        >>> text, report.removed, report.unmatched
        ('zone "a" { also-notify { }; };', 2, 1)
    """
    data = _encode(text, "text")
    edits, keep = _edits(add, remove, _edit_flags(unique, add_if_absent, ignore_case, create, at))
    result = _EditResult()
    if at is None:
        paths: List[bytes] = []
        reports = (_EditReport * 1)()
        rc = _c.dnsarray_edit_list_report(
            data, len(data), _rules(rules), ctypes.byref(edits), ctypes.byref(result), reports
        )
    else:
        paths = [_encode(at, "path")] if isinstance(at, str) else [_encode(p, "path") for p in at]
        if any(b"\0" in p for p in paths):
            raise ValueError("a path holds no NUL byte")
        array = (ctypes.c_char_p * max(len(paths), 1))(*paths)
        reports = (_EditReport * max(len(paths), 1))()
        rc = _c.dnsarray_edit_paths(
            data,
            len(data),
            array,
            len(paths),
            _statement_rules(rules),
            ctypes.byref(edits),
            ctypes.byref(result),
            reports,
        )
    del keep
    edited = _edited(rc, result)
    names = [p.decode("utf-8", "surrogateescape") for p in paths] if at is not None else [""]
    made = [EditReport(n, r.lists, r.removed, r.added, r.unmatched) for n, r in zip(names, reports)]
    return (_decode(edited) if isinstance(text, str) else edited), made


@overload
def edit_file(
    file: FileName,
    *,
    at: Union[None, str, Iterable[str]] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    dry_run: Literal[False] = False,
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> bool:
    ...


@overload
def edit_file(
    file: FileName,
    *,
    at: Union[None, str, Iterable[str]] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    dry_run: Literal[True],
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> str:
    ...


@overload
def edit_file(
    file: FileName,
    *,
    at: Union[None, str, Iterable[str]] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    dry_run: bool,
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> Union[bool, str]:
    ...


def edit_file(
    file: FileName,
    *,
    at: Union[None, str, Iterable[str]] = None,
    add: Iterable[Value] = (),
    remove: Iterable[Value] = (),
    unique: bool = False,
    add_if_absent: bool = False,
    ignore_case: bool = False,
    dry_run: bool = False,
    includes: bool = False,
    root: Optional[FileName] = None,
    **rules: Any,
) -> Union[bool, str]:
    """Edits the list of the file `file` as edit_text() does (without `at`
    under read_file()'s rules: white_space='ascii', comments=True) and gives
    whether the file changed. The new text replaces the file whole: written
    to a new file beside it, flushed to disk, then renamed over it; a
    symbolic link is followed and stays, a hard link is broken.

    The file library that the dnsarray command uses does the replacing
    (libdnsarray-files.so.0, of the libdnsarray-files0 package, or the
    build that DNSARRAY_FILES_LIBRARY names), so that both lock, keep and
    refuse alike, in the same words:

    - Locks: the file is opened and locked (flock, exclusive, as
      `dnsarray -i` and flock(1) take it) from before it is read until it is
      replaced, so that concurrent edits, from Python or the command, take
      turns and none is lost. One changed by a writer that takes no lock,
      since it was read (by its inode, times, size and bytes), is not
      replaced: BlockingIOError (EAGAIN), the file as the other left it.
    - Keeps: owner and group (set whenever either differs), every extended
      attribute (a POSIX ACL among them; what the directory's default ACL
      would give a new file goes), then the mode with its set-ID bits.
    - Refuses, OSError with the file as it was and no temporary file left:
      what is not a regular file (a device, a FIFO, a directory), a name of an
      open descriptor (/dev/stdin, /dev/fd/N, /proc/self/fd/N), an owner or
      group that cannot be kept (another user's file, when not root), a
      set-group-ID bit that the system would drop (a group the caller is not
      in), a full disk or any failed write. The message is the command's.
    - Signals: where the file system allows, the new file has no name until
      its rename; elsewhere a signal whose action is the default one (SIGTERM,
      SIGHUP) removes it. Signals that Python handles (SIGINT) let the call
      finish, all or nothing, and are raised after it.

    ImportError when the file library cannot be loaded.

    dry_run=True writes nothing and gives what would change: the unified
    diff that `diff -u` prints (three lines of context, headed by
    '--- FILE' and '+++ FILE'), '' when nothing would; every error of the
    edit is raised as it would be.

    `at` may name several paths, or patterns such as "zone ** also-notify",
    as edit_text_report() takes them: every list they select is edited in
    one run, the file replaced once, all or nothing. includes=True follows
    the file's include statements as read_file() does (`root` the same):
    each list is edited in the file that holds it, every file of the tree
    locked together and replaced or none; a tree with a file missing or a
    cycle is not edited (OSError), and a list outside the root is never
    reached. The diff of dry_run=True then covers each file that changes.
    """
    if includes or root is not None or (at is not None and not isinstance(at, str)):
        if at is None:
            raise TypeError("includes= and several paths edit lists of a statement file: they need at=")
        return _edit_tree(
            file,
            [at] if isinstance(at, str) else list(at),
            includes,
            root,
            dict(add=_snapshot(add), remove=_snapshot(remove), unique=unique, add_if_absent=add_if_absent),
            ignore_case,
            dry_run,
            rules,
        )
    files = _EditedFiles(file)
    try:
        data = files.text()
        name = os.fsdecode(file)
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
        if dry_run:
            return _unified_diff(data, edited, name)
        if edited == data:
            return False
        files.replace(edited)
        files.commit()
        return True
    finally:
        files.close()


def _edit_tree(
    file: FileName,
    paths: List[str],
    includes: bool,
    root: Optional[FileName],
    edits: Dict[str, Any],
    ignore_case: bool,
    dry_run: bool,
    rules: Dict[str, Any],
) -> Union[bool, str]:
    """edit_file() over several paths, or over the files of an include tree:
    each path to the files that hold its lists (the file library's rule)."""
    tree = _IncludeTree(file, root, includes)
    try:
        held: Dict[int, List[str]] = {}
        for path in paths:
            for i in tree.holding(path):
                held.setdefault(i, []).extend(tree.local_paths(path, i) or [path])
        files = _EditedFiles(None, tree)
        try:
            names = [name for name, _ in tree.files()]
            made = []
            for i in sorted(held):
                data = files.text(i)
                tree.refuse_included(i, held[i], data)
                try:
                    edited, _ = edit_text_report(data, at=held[i], ignore_case=ignore_case, **edits, **rules)
                except EditError as error:
                    raise EditError("%s: %s" % (names[i], error), error.finding) from None
                except PathError as error:
                    raise PathError("%s: %s" % (names[i], error)) from None
                if edited != data:
                    made.append((i, data, edited))
            if dry_run:
                return "".join(_unified_diff(data, edited, names[i]) for i, data, edited in made)
            for i, _, edited in made:
                files.replace(edited, i)
            if made:
                files.commit()
            return bool(made)
        finally:
            files.close()
    finally:
        tree.close()


def _lines(text: bytes) -> List[bytes]:
    """The lines of `text`, each with its line feed: a line ends at LF only,
    as for diff, so a CRLF line keeps its CR."""
    lines = [line + b"\n" for line in text.split(b"\n")]
    lines[-1] = lines[-1][:-1]
    return lines if lines[-1] else lines[:-1]


def _span(start: int, stop: int) -> str:
    # diff's form: one line as "N", none as the line before it and ",0".
    if stop - start == 1:
        return str(start + 1)
    return "%d,%d" % (start + 1 if stop > start else start, stop - start)


def _unified_diff(before: bytes, after: bytes, name: str, context: int = 3) -> str:
    """The unified diff from `before` to `after`, as `diff -u` prints it;
    '' when they are equal. The common head and tail are set aside before
    the lines between are matched, so an edit of a long file costs little."""
    if before == after:
        return ""
    a, b = _lines(before), _lines(after)
    head = 0
    while head < min(len(a), len(b)) and a[head] == b[head]:
        head += 1
    tail = 0
    while tail < min(len(a), len(b)) - head and a[-1 - tail] == b[-1 - tail]:
        tail += 1
    matcher = difflib.SequenceMatcher(None, a[head : len(a) - tail], b[head : len(b) - tail], autojunk=False)
    changes = [
        (i1 + head, i2 + head, j1 + head, j2 + head)
        for tag, i1, i2, j1, j2 in matcher.get_opcodes()
        if tag != "equal"
    ]
    out = ["--- %s\n+++ %s\n" % (name, name)]

    def put(mark: str, lines: List[bytes]) -> None:
        for line in lines:
            out.append(
                mark + _decode(line) + ("" if line.endswith(b"\n") else "\n\\ No newline at end of file\n")
            )

    first = 0
    while first < len(changes):
        last = first  # a hunk takes the changes whose context would touch
        while last + 1 < len(changes) and changes[last + 1][0] - changes[last][1] <= 2 * context:
            last += 1
        lead = min(context, changes[first][0])
        trail = min(context, len(a) - changes[last][1])
        a_start, b_start = changes[first][0] - lead, changes[first][2] - lead
        a_stop, b_stop = changes[last][1] + trail, changes[last][3] + trail
        out.append("@@ -%s +%s @@\n" % (_span(a_start, a_stop), _span(b_start, b_stop)))
        at = a_start
        for i1, i2, j1, j2 in changes[first : last + 1]:
            put(" ", a[at:i1])
            put("-", a[i1:i2])
            put("+", b[j1:j2])
            at = i2
        put(" ", a[at:a_stop])
        first = last + 1
    return "".join(out)
