# SPDX-License-Identifier: MIT
"""DnsArray as a list: each operation done to a DnsArray and to a plain list
holding the same values must give the same result, raise the same exception
and leave the same values; a failed call leaves the array as it was."""
import collections.abc
import copy
import pickle

import pytest

import dnsarray
from dnsarray import DnsArray

START = ["a", "b", "", "c", "b", "d\0e", "é", "f"]


def put(value):
    return lambda seq: seq.__setitem__(*value)


# One row per operation: a name, and what it does to a sequence (the same call
# on a list and on a DnsArray). Values that are not str or bytes, which a list
# takes, are refused: test_values_that_are_not_values_change_nothing.
OPERATIONS = [
    ("len", len),
    ("bool", bool),
    ("list", list),
    ("index 0", lambda s: s[0]),
    ("index 3", lambda s: s[3]),
    ("index -1", lambda s: s[-1]),
    ("index -3", lambda s: s[-3]),
    ("index -8", lambda s: s[-8]),
    ("index past the end", lambda s: s[8]),
    ("index before the start", lambda s: s[-9]),
    ("index huge", lambda s: s[2**70]),
    ("index str", lambda s: s["1"]),
    ("index float", lambda s: s[1.0]),
    ("index None", lambda s: s[None]),
    ("index bool", lambda s: s[True]),
    ("slice 1:3", lambda s: list(s[1:3])),
    ("slice :", lambda s: list(s[:])),
    ("slice -3:", lambda s: list(s[-3:])),
    ("slice ::2", lambda s: list(s[::2])),
    ("slice ::-1", lambda s: list(s[::-1])),
    ("slice 5:1:-2", lambda s: list(s[5:1:-2])),
    ("slice empty", lambda s: list(s[4:2])),
    ("slice past the end", lambda s: list(s[6:100])),
    ("slice huge", lambda s: list(s[-(2**70) : 2**70])),
    ("slice step 0", lambda s: s[::0]),
    ("reversed", lambda s: list(reversed(s))),
    ("in", lambda s: ("c" in s, "x" in s, "d" in s, "d\0e" in s)),
    ("index of", lambda s: s.index("b")),
    ("index of from", lambda s: s.index("b", 2)),
    ("index of in a range", lambda s: s.index("b", -4, -3)),
    ("index of absent", lambda s: s.index("x")),
    ("index of outside the range", lambda s: s.index("a", 1)),
    ("count", lambda s: (s.count("b"), s.count("x"), s.count(""))),
    ("set 0", put((0, "x"))),
    ("set -1", put((-1, "x"))),
    ("set 4", put((4, "x"))),
    ("set past the end", put((8, "x"))),
    ("set a slice, longer", put((slice(1, 3), ["x", "y", "z"]))),
    ("set a slice, shorter", put((slice(1, 6), ["x"]))),
    ("set a slice, to nothing", put((slice(2, 5), []))),
    ("set an empty slice: insert", put((slice(3, 3), ["x", "y"]))),
    ("set an extended slice", put((slice(None, None, 2), ["w", "x", "y", "z"]))),
    ("set an extended slice, wrong size", put((slice(None, None, 2), ["x"]))),
    ("set a slice from a generator", lambda s: s.__setitem__(slice(0, 1), (v for v in ("x", "y")))),
    ("del 0", lambda s: s.__delitem__(0)),
    ("del -1", lambda s: s.__delitem__(-1)),
    ("del 5", lambda s: s.__delitem__(5)),
    ("del past the end", lambda s: s.__delitem__(8)),
    ("del a slice", lambda s: s.__delitem__(slice(2, 5))),
    ("del an empty slice", lambda s: s.__delitem__(slice(5, 2))),
    ("del ::3", lambda s: s.__delitem__(slice(None, None, 3))),
    ("del ::-2", lambda s: s.__delitem__(slice(None, None, -2))),
    ("del all", lambda s: s.__delitem__(slice(None))),
    ("append", lambda s: s.append("x")),
    ("append bytes", lambda s: s.append(b"x")),
    ("extend", lambda s: s.extend(["x", "y"])),
    ("extend from a generator", lambda s: s.extend(v for v in ("x", "y"))),
    ("extend by a number", lambda s: s.extend(5)),
    ("insert 0", lambda s: s.insert(0, "x")),
    ("insert 3", lambda s: s.insert(3, "x")),
    ("insert -1", lambda s: s.insert(-1, "x")),
    ("insert past the end", lambda s: s.insert(100, "x")),
    ("insert before the start", lambda s: s.insert(-100, "x")),
    ("insert at a str", lambda s: s.insert("1", "x")),
    ("pop", lambda s: s.pop()),
    ("pop 0", lambda s: s.pop(0)),
    ("pop -3", lambda s: s.pop(-3)),
    ("pop past the end", lambda s: s.pop(8)),
    ("reverse", lambda s: s.reverse()),
    ("clear", lambda s: s.clear()),
    ("+=", lambda s: s.__iadd__(["x", "y"])),
]


def outcome(operation, sequence):
    """What the operation gave (values as a list), or the exception's type,
    and the values left."""
    try:
        result = operation(sequence)
    except Exception as error:  # noqa: BLE001 - the type is the result
        result = type(error)
    if result is sequence:
        result = "itself"
    if isinstance(result, DnsArray):
        result = result.to_list()
    if isinstance(sequence, DnsArray):
        return result, sequence.to_list()
    return result, [v.decode() if isinstance(v, bytes) else v for v in sequence]


@pytest.mark.parametrize("name, operation", OPERATIONS, ids=[name for name, _ in OPERATIONS])
def test_each_operation_does_what_a_list_does(name, operation):
    expected = outcome(operation, list(START))
    array = DnsArray.from_values(START)
    assert outcome(operation, array) == expected


def test_it_is_a_mutable_sequence():
    array = DnsArray("a; b")
    assert isinstance(array, collections.abc.MutableSequence)
    assert isinstance(array, collections.abc.Sequence)
    assert isinstance(array[0:1], DnsArray)
    assert isinstance(array[::-1], DnsArray)


def test_every_mixin_is_the_arrays_own():
    # The abstract class's defaults index their way through the array, one
    # walk from the nearer end a value: every one is overridden.
    for name in (
        "__iter__",
        "__contains__",
        "__reversed__",
        "index",
        "count",
        "append",
        "extend",
        "pop",
        "remove",
        "reverse",
        "__iadd__",
        "clear",
    ):
        assert name in vars(DnsArray), name


def test_adding_and_comparing():
    a, b = DnsArray("a; b"), DnsArray("c")
    both = a + b
    assert both.to_list() == ["a", "b", "c"] and a.to_list() == ["a", "b"] and b.to_list() == ["c"]
    assert isinstance(both, DnsArray)
    with pytest.raises(TypeError):
        a + ["c"]  # as list + tuple: only its own kind
    same = a
    a += a  # from itself
    assert a is same and a.to_list() == ["a", "b", "a", "b"]
    a.extend(a)
    assert len(a) == 8
    a[2:] = a
    assert a.to_list() == ["a", "b"] + ["a", "b"] * 4
    assert DnsArray("a") == DnsArray.from_values(["a"]) and DnsArray("a") != DnsArray("b")
    assert (DnsArray("a") == ["a"]) is False


def test_remove_keeps_the_librarys_meaning():
    array = DnsArray("x; y; x")
    assert array.remove("x") == 2  # every equal value, and the count
    assert array.remove("absent") == 0  # no ValueError
    assert array.to_list() == ["y"]
    assert "every value equal" in DnsArray.remove.__doc__ and "list.remove" in DnsArray.remove.__doc__


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_pickling_goes_through_the_values(protocol):
    values = ["a", "", "x\0y", "caf\udce9", "é"]
    array = DnsArray.from_values(values)
    again = pickle.loads(pickle.dumps(array, protocol))
    assert type(again) is DnsArray and again == array and again is not array
    assert again.to_bytes_list() == array.to_bytes_list()
    again.append("z")
    assert array.to_list() == values


class Servers(DnsArray):
    pass


def test_a_subclass_keeps_its_class():
    servers = Servers("a; b")
    for made in (
        servers[:1],
        servers.copy(),
        copy.deepcopy(servers),
        pickle.loads(pickle.dumps(servers)),
        servers + servers,
        Servers.from_values(["x"]),
    ):
        assert type(made) is Servers
    assert repr(servers) == "Servers.from_values(['a', 'b'])"


def test_deep_copies_are_independent():
    inner = DnsArray("a")
    holder = {"list": inner, "again": inner}
    duplicate = copy.deepcopy(holder)
    assert duplicate["list"] == inner and duplicate["list"] is not inner
    duplicate["list"].append("b")
    assert inner.to_list() == ["a"]


def test_long_values_and_many_values_come_out_whole():
    # Longer than a batch's buffer, and more values than a batch holds.
    long_value = "x" * (3 << 16)
    values = ["v%d" % i for i in range(70_000)]
    values[40_000:40_000] = [long_value, "", "a\0b", long_value + "y"]
    array = DnsArray.from_values(values)
    assert array.to_list() == values
    assert list(array) == values
    assert array.to_bytes_list() == [v.encode() for v in values]
    assert array[40_000] == long_value and array[-1] == "v69999"
    assert array[39_999:40_005].to_list() == values[39_999:40_005]


def test_values_that_are_not_values_change_nothing():
    class Loud:
        def __str__(self):
            raise RuntimeError("never asked")

    array = DnsArray("a; b")
    for bad in (None, 5, 1.5, Loud(), ["x"], object()):
        for call in (
            array.append,
            lambda v: array.insert(0, v),
            lambda v: array.__setitem__(0, v),
            lambda v: array.extend(["x", v]),
            lambda v: array.__setitem__(slice(0, 1), ["x", v]),
            array.index,
            array.count,
        ):
            with pytest.raises(TypeError):
                call(bad)
    with pytest.raises(ValueError):  # a lone surrogate stands for no byte
        array.append("\ud800")
    assert array.to_list() == ["a", "b"]


def test_a_released_array_is_refused_not_read():
    # Explicit __del__ frees the C array: a walk begun before must not step
    # into freed nodes, and the object is refused, not read.
    array = DnsArray.from_values(["v%d" % i for i in range(100)])
    walk = iter(array)
    assert next(walk) == "v0"
    array.__del__()
    with pytest.raises(RuntimeError):
        next(walk)
    assert len(array) == 0 and list(array) == []
    with pytest.raises(ValueError):
        array.append("x")
    array.__del__()  # twice does nothing


def test_init_again_replaces_without_leaking():
    array = DnsArray("a; b")
    walk = iter(array)
    array.__init__("c")
    assert array.to_list() == ["c"]
    with pytest.raises(RuntimeError):
        next(walk)
    frees = []
    real_free = dnsarray._capi._c.dnsarray_free
    try:
        dnsarray._capi._c.dnsarray_free = lambda handle: (frees.append(handle), real_free(handle))
        for _ in range(3):
            array.__init__("d; e")
    finally:
        dnsarray._capi._c.dnsarray_free = real_free
    assert len(frees) == 3  # each old array freed
    assert array.to_list() == ["d", "e"]


# Every call that changes the array: a walk begun before it raises at its next
# step, never reading the old nodes (a freed one would crash the process).
MUTATIONS = [
    ("add", lambda a: a.add("x")),
    ("append", lambda a: a.append("x")),
    ("extend", lambda a: a.extend(["x", "y"])),
    ("+=", lambda a: a.__iadd__(["x"])),
    ("insert at the front", lambda a: a.insert(0, "x")),
    ("insert past the end", lambda a: a.insert(100, "x")),
    ("pop", lambda a: a.pop()),
    ("pop 0", lambda a: a.pop(0)),
    ("a[i] = v", lambda a: a.__setitem__(1, "x")),
    ("a[i:j] = vs", lambda a: a.__setitem__(slice(1, 30), ["x"])),
    ("a[::k] = vs", lambda a: a.__setitem__(slice(None, None, 2), ["x"] * 21)),
    ("del a[i]", lambda a: a.__delitem__(1)),
    ("del a[i:j]", lambda a: a.__delitem__(slice(1, 30))),
    ("del a[::k]", lambda a: a.__delitem__(slice(None, None, 3))),
    ("reverse", lambda a: a.reverse()),
    ("remove", lambda a: a.remove("v3")),
    ("remove_duplicates", lambda a: a.remove_duplicates()),
    ("clear", lambda a: a.clear()),
    ("read", lambda a: a.read("y; z")),
    ("__init__ again", lambda a: a.__init__("c")),
]


@pytest.mark.parametrize("change", [m[1] for m in MUTATIONS], ids=[m[0] for m in MUTATIONS])
def test_every_change_during_a_walk_raises(change):
    # More values than a walk's first batch, so that its next step asks the
    # array again rather than reading what it already copied.
    values = ["v%d" % i for i in range(40)] + ["v0"]
    array = DnsArray.from_values(values)
    walk = iter(array)
    assert [next(walk), next(walk)] == ["v0", "v1"]
    change(array)
    with pytest.raises(RuntimeError):
        next(walk)
    assert list(array) == array.to_list() != values  # a new walk sees the change
