#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The Python module's walks (to_list(), list(a), iteration, to_bytes_list())
and its reads then lists (values(text), DnsArray(text).to_list())
beside the pure-Python baselines on the same values: str.split(';') of the
values joined by ';' (the floor: one str made a value, nothing else), and a
pure-Python reading of the text form '{ v; v; }' (spaces and braces dropped,
split, empty values skipped). Medians of 15 runs, in ns a value.

usage: DNSARRAY_LIBRARY=build/default/libdnsarray.so.0 PYTHONPATH=python bench/python_iteration.py [COUNT...]
"""
import statistics
import sys
import timeit

import dnsarray
from dnsarray import DnsArray


def value(i):
    return ("192.0.%d.%d" % (i // 256 % 256, i % 256), "2001:db8::%d" % (i % 65536), "ns%d.example.net" % i)[i % 3]


def pure_read(text):
    return [v for v in text.replace(" ", "").replace("{", "").replace("}", "").split(";") if v]


def walk(iterable):
    for _ in iterable:
        pass


def measure(count):
    values = [value(i) for i in range(count)]
    joined = ";".join(values)
    text = "{ " + "; ".join(values) + "; }"
    array = DnsArray(text)
    assert array.to_list() == values == joined.split(";") == pure_read(text) == dnsarray.values(text)
    cases = [
        ("`joined.split(';')` (floor)", lambda: joined.split(";")),
        ("pure-Python read of the text form", lambda: pure_read(text)),
        ("`array.to_list()`", array.to_list),
        ("`list(array)`", lambda: list(array)),
        ("`for v in array`", lambda: walk(array)),
        ("`for v in joined.split(';')`", lambda: walk(joined.split(";"))),
        ("`array.to_bytes_list()`", array.to_bytes_list),
        ("read then list: `values(text)`", lambda: dnsarray.values(text)),
        ("read then list: `DnsArray(text).to_list()`", lambda: DnsArray(text).to_list()),
        ("`count(text)`", lambda: dnsarray.count(text)),
    ]
    number = max(1, 200_000 // count)
    results = {}
    for name, run in cases:
        times = timeit.repeat(run, number=number, repeat=15)
        results[name] = statistics.median(times) / number / count * 1e9
    return results


counts = [int(c) for c in sys.argv[1:]] or [100, 10_000, 1_000_000]
table = {count: measure(count) for count in counts}
names = list(next(iter(table.values())))
print("| ns per value | " + " | ".join("%d values" % c for c in counts) + " |")
print("| --- |" + " ---: |" * len(counts))
for name in names:
    print("| %s | %s |" % (name, " | ".join("%.0f" % table[c][name] for c in counts)))
print()
for count in counts:
    floor = table[count]["`joined.split(';')` (floor)"]
    read = table[count]["pure-Python read of the text form"]
    print(
        "%d values: to_list() %.2fx the split floor, %.2fx the pure-Python read; list(a) %.2fx; "
        "for v in a %.2fx iterating the split"
        % (
            count,
            table[count]["`array.to_list()`"] / floor,
            table[count]["`array.to_list()`"] / read,
            table[count]["`list(array)`"] / floor,
            table[count]["`for v in array`"] / table[count]["`for v in joined.split(';')`"],
        )
    )
    print(
        "%d values, read then list against the pure-Python read: values(text) %.2fx, "
        "DnsArray(text).to_list() %.2fx"
        % (
            count,
            table[count]["read then list: `values(text)`"] / read,
            table[count]["read then list: `DnsArray(text).to_list()`"] / read,
        )
    )
