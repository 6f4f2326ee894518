#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds the linear-time promises: runs the benchmark's growth cases (each
operation at a size and at eight times it) and fails when an operation grows
more than MARGIN times as much as the allocation floor of the same shape, or,
where the benchmark has one (list_OP), as the standard list doing the same.

A linear operation grows about as the floor does (8x, give or take the caches);
a quadratic one grows 64x, eight times the floor, which no noise reaches.

usage: growth_check.py BENCHMARK_PROGRAM [MARGIN]
"""
import json
import subprocess
import sys

program = sys.argv[1]
margin = float(sys.argv[2]) if len(sys.argv) > 2 else 2.5
out = subprocess.run(
    [program, "--benchmark_filter=^growth/", "--benchmark_repetitions=5", "--benchmark_min_time=0.05",
     "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
    check=True, capture_output=True, text=True).stdout
medians = {}
for row in json.loads(out)["benchmarks"]:
    if row.get("aggregate_name") == "median":
        _, op, shape, size = row["run_name"].split("/")
        medians.setdefault((op, shape), {})[int(size)] = row["real_time"]

def growth(times):
    small, large = sorted(times)
    return times[large] / times[small]

failed = False
print(f"{'operation':<14} {'shape':<8} {'growth':>7} {'floor':>7} {'ratio':>6}  (fails above {margin})")
for (op, shape), times in sorted(medians.items()):
    if op == "floor" or op.startswith("list_"):
        continue
    floor = growth(medians.get(("list_" + op, shape), medians[("floor", shape)]))
    ratio = growth(times) / floor
    verdict = "ok" if ratio <= margin else "NOT LINEAR"
    failed |= ratio > margin
    print(f"{op:<14} {shape:<8} {growth(times):7.2f} {floor:7.2f} {ratio:6.2f}  {verdict}")
sys.exit(1 if failed else 0)
