#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs two builds of the benchmark in one session, alternating rounds so that
drift of the machine touches both alike, and prints a Markdown table of the
medians, after / before, and each side's own noise (the largest spread between
its rounds' medians, relative); then, where the filter takes them in, the
reader against each floor on both sides, from the same rounds.

usage: compare.py BEFORE_PROGRAM AFTER_PROGRAM [FILTER] [ROUNDS]
"""
import json
import statistics
import subprocess
import sys

before, after = sys.argv[1:3]
pattern = (sys.argv[3] if len(sys.argv) > 3 else
           "^(read_ctor|floor_build|floor_cheap|floor_classify|write|contains_hit|contains_miss|export)/")
rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 4


def run(program):
    out = subprocess.run([program, f"--benchmark_filter={pattern}", "--benchmark_repetitions=3",
                          "--benchmark_min_time=0.1", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return {row["run_name"]: row["real_time"] for row in json.loads(out)["benchmarks"]
            if row.get("aggregate_name") == "median"}


samples = {"before": {}, "after": {}}
for _ in range(rounds):
    for side, program in (("before", before), ("after", after)):
        for name, time in run(program).items():
            samples[side].setdefault(name, []).append(time)


def noise(times):
    middle = statistics.median(times)
    return (max(times) - min(times)) / middle


print("| benchmark | before (us) | after (us) | after / before | noise before | noise after |")
print("| --- | ---: | ---: | ---: | ---: | ---: |")
def order(name):
    """By shape, then row, then size; a row without a shape (walk_many/1024) sorts first."""
    parts = name.split("/")
    size = int(parts[-1]) if parts[-1].isdigit() else 0
    return (parts[1] if len(parts) > 2 else "", parts[0], size)


for name in sorted(samples["before"], key=order):
    if name not in samples["after"]:
        continue
    b, a = samples["before"][name], samples["after"][name]
    print(f"| {name} | {statistics.median(b):.2f} | {statistics.median(a):.2f} | "
          f"{statistics.median(a) / statistics.median(b):.3f} | {noise(b):.1%} | {noise(a):.1%} |")


FLOORS = [("floor_build", "floor"), ("floor_cheap", "cheap floor"), ("floor_classify", "classify pass")]
reads = [n for n in samples["after"] if n.startswith("read_ctor/") and n in samples["before"]]
if reads and any(n.replace("read_ctor", floor, 1) in samples["after"] for n in reads for floor, _ in FLOORS):
    print()
    print("| text | " + " | ".join(f"READ / {label} before | after" for _, label in FLOORS) + " |")
    print("| --- |" + " ---: | ---: |" * len(FLOORS))
    for name in sorted(reads, key=lambda n: (n.split("/")[1], int(n.split("/")[2]))):
        cells = []
        for floor, _ in FLOORS:
            floor_name = name.replace("read_ctor", floor, 1)
            for side in ("before", "after"):
                if floor_name in samples[side]:
                    cells.append(f"{statistics.median(samples[side][name]) / statistics.median(samples[side][floor_name]):.3f}")
                else:
                    cells.append("")
        print(f"| {name.split('/', 1)[1]} | " + " | ".join(cells) + " |")
