#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The Python module's lazy iteration (one C cursor step a value) beside
to_list() and beside iterating the list that to_list() gave, on 10,000 values.

usage: DNSARRAY_LIBRARY=build/default/libdnsarray.so.0 PYTHONPATH=python bench/python_iteration.py
"""
import statistics
import timeit

from dnsarray import DnsArray

COUNT = 10_000


def value(i):
    return ("192.0.%d.%d" % (i // 256 % 256, i % 256), "2001:db8::%d" % (i % 65536), "ns%d.example.net" % i)[i % 3]


array = DnsArray.from_values(value(i) for i in range(COUNT))
ready = array.to_list()


def walk_lazily():
    for _ in array:
        pass


def walk_the_list():
    for _ in ready:
        pass


cases = [
    ("for v in array", walk_lazily),
    ("array.to_list()", array.to_list),
    ("for v in array.to_list()", lambda: [None for _ in array.to_list()]),
    ("for v in ready (a list)", walk_the_list),
]
print("| operation, %d values | ns per value (median of 15) |" % COUNT)
print("| --- | ---: |")
results = {}
for name, run in cases:
    times = timeit.repeat(run, number=20, repeat=15)
    results[name] = statistics.median(times) / 20 / COUNT * 1e9
    print("| `%s` | %.0f |" % (name, results[name]))
print()
print("lazy iteration / iterating the ready list: %.1fx" % (results["for v in array"] / results["for v in ready (a list)"]))
