# SPDX-License-Identifier: MIT
"""The binding's table of C prototypes, structures and constants against
<dnsarray/c.h>: a function, field or finding kind that the header gains or
changes without the table fails here."""
import ctypes
import os
import pathlib
import re

import pytest

import dnsarray
from dnsarray import _capi, _rules


def header_path():
    explicit = os.environ.get("DNSARRAY_HEADER")
    if explicit:
        return pathlib.Path(explicit)
    for parent in pathlib.Path(__file__).resolve().parents:
        candidate = parent / "include" / "dnsarray" / "c.h"
        if candidate.exists():
            return candidate
    pytest.fail("no include/dnsarray/c.h above the tests; set DNSARRAY_HEADER")


def header_text():
    text = header_path().read_text()
    return re.sub(r"/\*.*?\*/|//[^\n]*", " ", text, flags=re.S)


def split_top_level(text):
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return [p.strip() for p in parts if p.strip()]


def spelled(declaration):
    """A C type as the table spells it: the declared name dropped, the stars
    set apart as in 'const char **'."""
    function_pointer = re.fullmatch(r"(.+?)\(\s*\*\s*\w*\s*\)\s*\((.*)\)", declaration, flags=re.S)
    if function_pointer:
        result, parameters = function_pointer.groups()
        return "%s (*)(%s)" % (spelled(result), ", ".join(spelled(p) for p in split_top_level(parameters)))
    tokens = re.sub(r"\*", " * ", declaration).split()
    if len(tokens) > 1 and re.fullmatch(r"[A-Za-z_]\w*", tokens[-1]):
        tokens = tokens[:-1]
    return re.sub(r"\* (?=\*)", "*", " ".join(tokens))


def header_prototypes():
    prototypes = []
    for match in re.finditer(r"^DNSARRAY_C_API\s+([^;]*?)\s*;", header_text(), flags=re.S | re.M):
        head, _, rest = match.group(1).partition("(")
        parameters = rest.rstrip()[:-1]  # the closing parenthesis
        name = re.search(r"(\w+)\s*$", head).group(1)
        result = spelled(head[: head.rindex(name)] + " x")
        arguments = tuple(spelled(p) for p in split_top_level(parameters) if p != "void")
        prototypes.append((result, name, arguments))
    return prototypes


def test_the_table_is_the_header():
    in_header = header_prototypes()
    assert len(in_header) > 20  # the parse found the header's functions
    assert sorted(in_header) == sorted(dnsarray.PROTOTYPES)


def test_every_spelling_has_a_ctypes_type():
    for result, _, parameters in dnsarray.PROTOTYPES:
        for spelling in (result,) + parameters:
            assert spelling in _capi._TYPES, spelling


FIELD_TYPES = {
    "int": ctypes.c_int,
    "unsigned": ctypes.c_uint,
    "size_t": ctypes.c_size_t,
    "const void *": ctypes.c_void_p,
    "char *": ctypes.c_void_p,  # read with ctypes.string_at
    "const char *": ctypes.c_void_p,
    "const char * const *": ctypes.POINTER(ctypes.c_char_p),
    "dnsarray_rules": _capi._Rules,
    "dnsarray_finding": _capi._Finding,
    "dnsarray_finding *": ctypes.POINTER(_capi._Finding),
    "dnsarray_statement_list": _capi._StatementList,
    "dnsarray_place *": ctypes.POINTER(_capi._Place),
    "const dnsarray_place *": ctypes.POINTER(_capi._Place),
    "const dnsarray_view *": ctypes.POINTER(_capi._View),
}


def test_the_structures_are_the_headers():
    text = header_text()
    for name, structure in dnsarray.STRUCTURES.items():
        body = re.search(r"typedef struct %s\s*\{(.*?)\}\s*%s\s*;" % (name, name), text, flags=re.S)
        assert body, name
        fields = []
        for member in body.group(1).split(";"):
            if member.strip():
                field = re.search(r"(\w+)\s*$", member).group(1)
                fields.append((field, FIELD_TYPES[spelled(member)]))
        assert fields == structure._fields_, name


def test_the_constants_are_the_headers():
    defines = dict(re.findall(r"#define (DNSARRAY_\w+) (0x[0-9a-f]+)u", header_text()))
    kinds = {
        name[len("DNSARRAY_FINDING_") :].lower(): int(value, 16)
        for name, value in defines.items()
        if name.startswith("DNSARRAY_FINDING_") and name != "DNSARRAY_FINDING_ALL"
    }
    assert kinds == {kind: 1 << i for i, kind in enumerate(dnsarray.KINDS)}
    assert int(defines["DNSARRAY_FINDING_ALL"], 16) == _rules._ALL_KINDS
    assert int(defines["DNSARRAY_ALL_WHITE_SPACE"], 16) == _capi._ALL_WHITE_SPACE
    assert int(defines["DNSARRAY_COMMENTS"], 16) == _capi._COMMENTS


def test_the_file_librarys_table_is_its_header():
    text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", (header_path().parent / "files.h").read_text(), flags=re.S)
    in_header = []
    for match in re.finditer(r"^DNSARRAY_FILES_API\s+([^;]*?)\s*;", text, flags=re.S | re.M):
        head, _, rest = match.group(1).partition("(")
        name = re.search(r"(\w+)\s*$", head).group(1)
        arguments = tuple(spelled(p) for p in split_top_level(rest.rstrip()[:-1]) if p != "void")
        in_header.append((spelled(head[: head.rindex(name)] + " x"), name, arguments))
    assert len(in_header) == 17  # the parse found the header's functions
    assert sorted(in_header) == sorted(dnsarray._files.FILES_PROTOTYPES)
    for name, structure in [
        ("dnsarray_span", dnsarray._files._Span),
        ("dnsarray_included_file", dnsarray._files._IncludedFile),
        ("dnsarray_include_problem", dnsarray._files._IncludeProblem),
    ]:
        body = re.search(r"typedef struct %s\s*\{(.*?)\}" % name, text, flags=re.S).group(1)
        assert [re.search(r"(\w+)\s*$", m).group(1) for m in body.split(";") if m.strip()] == [
            field for field, _ in structure._fields_
        ], name
