#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""read_file on a text with a finding on every value, against the same read
of a text without findings and against DnsArray() of the same text: best of
several runs, in ms. Run with DNSARRAY_LIBRARY and PYTHONPATH set."""
import time

from dnsarray import DnsArray, read_file


def best(fn, runs):
    fastest = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        fastest = min(fastest, time.perf_counter() - start)
    return fastest * 1e3


def main():
    for n in (10000, 1000000):
        body = ["192.0.2.%d" % (i % 250) for i in range(n)]
        plain = ("{\n" + "".join(v + ";\n" for v in body) + "}\n").encode()
        texts = {
            "empty values": ("{\n" + "".join(v + ";;\n" for v in body) + "}\n").encode(),
            "'#' inside values": ("{\n" + "".join(v + "#x;\n" for v in body) + "}\n").encode(),
        }
        runs = 30 if n == 10000 else 7
        floor = best(lambda: read_file(text=plain), runs)
        print("%d values, no findings: read_file %.2f ms" % (n, floor))
        for name, text in texts.items():
            count = len(read_file(text=text)[1])
            took = best(lambda: read_file(text=text), runs)
            same = best(lambda: DnsArray(text, white_space="ascii", comments=True), runs)
            listed = best(lambda: list(read_file(text=text)[1]), runs)
            print(
                "  %s, %d findings: read_file %.2f ms = %.2fx no findings, %.2fx DnsArray(same text);"
                " every Finding made: %.2f ms" % (name, count, took, took / floor, took / same, listed)
            )


if __name__ == "__main__":
    main()
