#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds reading, writing, walking and the command to committed instruction
counts, so that a lost inlining or a slower path fails on any machine, however
loaded: callgrind counts the instructions that bench/instruction_counts
executes inside its counted function (the reading, writing or walking alone),
or that the command executes from its main on a file of the text, per value,
and the gate fails when one moves more than MARGIN from
bench/instruction_counts.txt either way (a gain beyond it means the figures
are stale). Counts depend on the
compiler, its flags and the C library: the figures are those of the default
preset's build on the machine named in the file.

usage: instruction_gate.py BUILD_DIR [--update] [--margin FRACTION]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FIGURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "instruction_counts.txt")
SIZE = 65536
SHAPES = ("typical", "dense", "short", "long")
# Every reader path reads every shape; the rest does not depend on the path.
CASES = [(path, "read", shape) for path in ("library", "sse2", "portable") for shape in SHAPES]
# The view reader on every path and shape: counting, and each value written out.
CASES += [(path, op, shape) for op in ("count", "views") for path in ("library", "sse2", "portable") for shape in SHAPES]
# Under the configuration rules, and the C batch that the Python module calls.
CASES += [("library", op, shape) for op in ("views_rules", "pack") for shape in SHAPES]
# The allocation floor, for the ratios of bench/README.md.
CASES += [("library", "floor", shape) for shape in SHAPES]
CASES += [("library", "write", shape) for shape in ("typical", "dense")]
CASES += [("library", operation, shape) for operation in ("rules", "places") for shape in SHAPES]
CASES += [("library", "checked", "typical")]
CASES += [("library", walk, "typical") for walk in ("walk", "walk_many", "walk_views")]
# The command's --list, whole, from its main: reading the file, the reader, the output.
CASES += [("command", "list", shape) for shape in SHAPES]


def driver(build, path):
    return os.path.join(build, "bench", "instruction_counts" + ("" if path == "library" else "_" + path))


def callgrind(command, collect, scratch):
    out = os.path.join(scratch, "callgrind.out")
    stdout = subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect={collect}",
                             f"--callgrind-out-file={out}"] + command,
                            check=True, capture_output=True, text=True).stdout
    with open(out) as profile:
        totals = [line for line in profile if line.startswith(("summary:", "totals:"))]
    return int(totals[0].split()[1]), stdout


def count(build, path, operation, shape):
    with tempfile.TemporaryDirectory() as scratch:
        if path == "command":
            text = os.path.join(scratch, "text")
            with open(text, "wb") as out:
                subprocess.run([driver(build, "library"), "text", shape, str(SIZE)], check=True, stdout=out)
            values = subprocess.run([driver(build, "library"), "read", shape, str(SIZE)],
                                    check=True, capture_output=True, text=True).stdout
            total, listed = callgrind([os.path.join(build, "tools", "dnsarray"), f"--{operation}", "-f", text],
                                      "main", scratch)
            if len(listed.splitlines()) != int(values):
                raise SystemExit(f"the command listed {len(listed.splitlines())} values of {values}")
            return total / int(values)
        total, values = callgrind([driver(build, path), operation, shape, str(SIZE)],
                                  f"dnsarray_counted_{operation}", scratch)
        return total / int(values)


def toolchain(build):
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    compiler = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache, re.M).group(1)
    flags = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M).group(1)
    version = subprocess.run([compiler, "--version"], check=True, capture_output=True, text=True).stdout
    libc = subprocess.run(["ldd", "--version"], check=True, capture_output=True, text=True).stdout
    return f"{version.splitlines()[0]}, {flags}; {libc.splitlines()[0]}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--update", action="store_true", help="write the counts measured as the new figures")
    parser.add_argument("--margin", type=float, default=0.03)
    args = parser.parse_args()
    made_with = toolchain(args.build)
    measured = {case: count(args.build, *case) for case in CASES}
    if args.update:
        with open(FIGURES, "w") as figures:
            figures.write("# Instructions per value, counted by bench/instruction_gate.py (callgrind) on the\n"
                          f"# {SIZE}-byte texts of the benchmark. Written by --update; made with:\n")
            figures.write(f"toolchain: {made_with}\n")
            figures.write("# path operation shape instructions\n")
            for (path, operation, shape), value in measured.items():
                figures.write(f"{path} {operation} {shape} {value:.1f}\n")
        print(f"wrote {FIGURES}")
        return 0
    committed = {}
    expected_toolchain = None
    for line in open(FIGURES):
        if line.startswith("toolchain: "):
            expected_toolchain = line[len("toolchain: "):].strip()
        elif line.strip() and not line.startswith("#"):
            path, operation, shape, value = line.split()
            committed[(path, operation, shape)] = float(value)
    if expected_toolchain != made_with:
        print(f"the figures were counted with\n  {expected_toolchain}\nthis build has\n  {made_with}\n"
              "counts differ between toolchains: run with --update on the old build and this one to compare",
              file=sys.stderr)
        return 1
    failed = False
    print(f"{'path':<9} {'operation':<9} {'shape':<8} {'committed':>9} {'measured':>9} {'change':>7}"
          f"  (fails beyond {args.margin:.0%})")
    for case in CASES:
        if case not in committed:
            print(f"{' '.join(case)}: no committed figure (run --update)", file=sys.stderr)
            failed = True
            continue
        change = measured[case] / committed[case] - 1
        verdict = "ok" if abs(change) <= args.margin else ("SLOWER" if change > 0 else "FASTER: update the figures")
        failed |= abs(change) > args.margin
        print(f"{case[0]:<9} {case[1]:<9} {case[2]:<8} {committed[case]:9.1f} {measured[case]:9.1f} "
              f"{change:+7.1%}  {verdict}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
