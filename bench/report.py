#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the benchmark's JSON output into the tables of bench/README.md."""
import json
import sys

UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path):
    runs = {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("aggregate_name", "median") != "median":
            continue
        name, shape, size = run["run_name"].split("/")
        ns = run["real_time"] * UNIT[run["time_unit"]]
        items = run["items_per_second"] * ns / 1e9  # values per operation
        runs[(name, shape, int(size))] = {
            "ns": ns,
            "per_elem": ns / items if items else float("nan"),
            "allocs": run.get("allocs", 0.0),
            "bytes": run.get("alloc_bytes", 0.0),
        }
    return runs


def size_name(size):
    if size >= 1048576:
        return f"{size // 1048576} MiB"
    return f"{size // 1024} KiB" if size >= 1024 else f"{size} B"


def main(path):
    runs = load(path)
    sizes = sorted({k[2] for k in runs if k[1] != "half"})
    ops = ["read_ctor", "read_split", "floor_build", "floor_cheap", "floor_classify", "floor_scan", "plain_read", "literal_read",
           "write", "plain_join", "contains_hit", "plain_find_hit", "contains_miss", "plain_find_miss",
           "remove", "plain_remove", "export", "plain_export", "copy", "plain_copy"]
    ratios = [
        ("READ / floor", "read_ctor", "floor_build"),
        ("READ / cheap floor", "read_ctor", "floor_cheap"),
        ("READ / classify pass", "read_ctor", "floor_classify"),
        ("splitArrayStr / floor", "read_split", "floor_build"),
        ("plain std / READ", "plain_read", "read_ctor"),
        ("literal / READ", "literal_read", "read_ctor"),
        ("WRITE / join", "write", "plain_join"),
        ("CONTAINS hit / find", "contains_hit", "plain_find_hit"),
        ("CONTAINS miss / find", "contains_miss", "plain_find_miss"),
        ("REMOVE / list::remove", "remove", "plain_remove"),
        ("EXPORT / malloc+strdup", "export", "plain_export"),
        ("COPY / list copy", "copy", "plain_copy"),
    ]
    for shape in ("typical", "dense", "short"):
        print(f"\n### {shape}: ns per element (median)\n")
        print("| benchmark | " + " | ".join(size_name(s) for s in sizes) + " |")
        print("| --- |" + " ---: |" * len(sizes))
        for op in ops:
            cells = [f"{runs[(op, shape, s)]['per_elem']:.2f}" if (op, shape, s) in runs else "" for s in sizes]
            print(f"| {op} | " + " | ".join(cells) + " |")
        print(f"\n### {shape}: ratios\n")
        print("| ratio | " + " | ".join(size_name(s) for s in sizes) + " |")
        print("| --- |" + " ---: |" * len(sizes))
        for label, a, b in ratios:
            cells = [f"{runs[(a, shape, s)]['ns'] / runs[(b, shape, s)]['ns']:.3f}"
                     if (a, shape, s) in runs and (b, shape, s) in runs else "" for s in sizes]
            print(f"| {label} | " + " | ".join(cells) + " |")
        big, small = max(sizes), 1048576
        if ("read_ctor", shape, small) in runs and big != small:
            read = runs[("read_ctor", shape, big)]["ns"] / runs[("read_ctor", shape, small)]["ns"]
            floor = runs[("floor_build", shape, big)]["ns"] / runs[("floor_build", shape, small)]["ns"]
            print(f"\nScaling {size_name(big)} / {size_name(small)}: READ {read:.2f}x, floor {floor:.2f}x, "
                  f"READ's over the floor's {read / floor:.3f}")
        print("\nAllocations per operation (count, bytes):\n")
        for op in ("read_ctor", "read_split", "floor_build", "write"):
            cells = [f"{runs[(op, shape, s)]['allocs']:.0f} / {runs[(op, shape, s)]['bytes']:.0f}"
                     if (op, shape, s) in runs else "" for s in sizes]
            print(f"- {op}: " + "; ".join(f"{size_name(s)} {c}" for s, c in zip(sizes, cells)))
    half = sorted(k[2] for k in runs if k[1] == "half")
    if half:
        print("\n### Reading text that is half spaces and braces\n")
        print("| size | ms | ms per MiB |")
        print("| --- | ---: | ---: |")
        for s in half:
            ms = runs[("read_ctor", "half", s)]["ns"] / 1e6
            print(f"| {size_name(s)} | {ms:.2f} | {ms / (s / 1048576):.2f} |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench.json")
