#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs two builds of the benchmark in one session, alternating rounds so that
drift of the machine touches both alike, and prints a Markdown table of the
medians, after / before, and each side's own noise (the largest spread between
its rounds' medians, relative).

usage: compare.py BEFORE_PROGRAM AFTER_PROGRAM [FILTER] [ROUNDS]
"""
import json
import statistics
import subprocess
import sys

before, after = sys.argv[1:3]
pattern = sys.argv[3] if len(sys.argv) > 3 else "^(read_ctor|write|contains_hit|contains_miss|export)/"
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
for name in sorted(samples["before"], key=lambda n: (n.split("/")[1], n.split("/")[0], int(n.split("/")[2]))):
    if name not in samples["after"]:
        continue
    b, a = samples["before"][name], samples["after"][name]
    print(f"| {name} | {statistics.median(b):.2f} | {statistics.median(a):.2f} | "
          f"{statistics.median(a) / statistics.median(b):.3f} | {noise(b):.1%} | {noise(a):.1%} |")
