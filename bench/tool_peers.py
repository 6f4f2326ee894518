#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The dnsarray command against the shell pipeline a user would write instead.

Builds each of bench/texts.h's shapes (typical, dense, short, long) at 64 MiB
in a scratch directory it removes, then times the command and its peer whole,
alternately, pinned to one core (a pipeline's stages then share it, so the time
is what the whole job costs), and prints a markdown table: medians of the runs,
the ratio, and each side's peak resident memory (of its largest process). Both
sides read the file on standard input and write a file in the scratch
directory (GNU grep stops early when its output is /dev/null); each peer's
output is checked against the command's, so that both do the same job.

The table's times are CPU seconds, steadier than wall time on a shared machine
(pinned, wall time adds only what other processes took of the core); the wall
times' medians follow. With --before, a second build of the command (a script
that runs it will do) is timed in the same rounds, for a change's before and after.

usage: bench/tool_peers.py DNSARRAY [--before DNSARRAY] [--mib N] [--runs N] [--cpu N]
                           [--shapes a,b] [--modes a,b]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

GENERATOR = r"""
#include <cstdio>
#include <cstdlib>
#include "texts.h"
int main(int argc, char** argv) {
    const std::string text = bench_texts::make(argv[1], std::strtoull(argv[2], nullptr, 10));
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
"""

# What the command drops by default: every ASCII white space and the braces.
DROP = "tr -d '{} \\t\\n\\r\\v\\f'"
VALUES = DROP + " | tr -s ';' '\\n' | grep -v '^$'"

# mode: (the command's options, the peer pipeline, whether the outputs must match)
MODES = [
    ("written form", [], VALUES + " | sed 's/$/; /' | { printf '{ '; tr -d '\\n'; printf '}\\n'; }"),
    ("--list", ["--list"], VALUES),
    ("--count", ["--count"], DROP + " | tr -s ';' '\\n' | grep -vc '^$'"),
    ("--contains", None, VALUES + " | grep -Fxf {probes} | sort -u | wc -l"),
    ("--unique --list", ["--unique", "--list"], VALUES + " | awk '!seen[$0]++'"),
    ("--unique --list (sort -u)", ["--unique", "--list"], VALUES + " | LC_ALL=C sort -u"),
    ("--json", ["--json"], VALUES + " | jq -cRn '[inputs]'"),
]


def run(command, stdin, stdout, cpu):
    """CPU seconds (every process's user and system time), wall seconds and peak
    resident KiB (of the largest process) of one run: bash waits for every stage."""
    # /usr/bin/time, a small process, counts from its own child on: a child
    # forked from this interpreter would start its peak at the interpreter's.
    report = stdout + ".time"
    with open(stdin, "rb") as source, open(stdout, "wb") as sink:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", report, "taskset", "-c", str(cpu),
                                 "bash", "-c", command], stdin=source, stdout=sink).returncode
        seconds = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit(f"failed ({status}): {command}")
    with open(report) as f:
        user, system, kib = f.read().split()[-3:]
    return float(user) + float(system), seconds, int(kib)


def ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "-"  # /usr/bin/time counts in hundredths


def shell_quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("--before")
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--shapes", default="typical,dense,short,long")
    parser.add_argument("--modes", default="", help="a comma-separated subset of the modes' names")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    before = os.path.abspath(args.before) if args.before else None
    wanted = set(args.modes.split(",")) if args.modes else None

    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))  # still removes the scratch directory
    work = tempfile.mkdtemp(prefix="tool_peers.")
    try:
        generator = os.path.join(work, "make_text")
        with open(generator + ".cpp", "w") as f:
            f.write(GENERATOR)
        subprocess.run(["g++", "-O2", "-std=c++17", "-I", HERE, generator + ".cpp", "-o", generator], check=True)
        print(f"{args.mib} MiB a shape, medians of {args.runs} runs, alternating, pinned to CPU {args.cpu}; "
              "CPU seconds; memory: the peak resident set of the largest process\n")
        if before:
            print("| shape | mode | before (s) | command (s) | peer (s) | command / before | command / peer "
                  "| wall: before, command, peer (s) | MiB: before, command, peer | same output |")
            print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |")
        else:
            print("| shape | mode | command (s) | peer (s) | command / peer | wall: command, peer (s) "
                  "| MiB: command, peer | same output |")
            print("| --- | --- | ---: | ---: | ---: | ---: | ---: | --- |")
        for shape in args.shapes.split(","):
            text = os.path.join(work, shape)
            with open(text, "wb") as f:
                subprocess.run([generator, shape, str(args.mib << 20)], stdout=f, check=True)
            values = subprocess.run(["bash", "-c", VALUES], stdin=open(text, "rb"), capture_output=True,
                                    check=True).stdout.split(b"\n")
            present = [values[len(values) // 3].decode(), values[2 * len(values) // 3].decode()]
            probes_file = os.path.join(work, "probes")
            with open(probes_file, "w") as f:
                f.write("\n".join(present + ["absent.value"]) + "\n")
            del values
            for name, options, peer in MODES:
                if wanted is not None and name not in wanted:
                    continue
                expect_same = True
                if options is None:  # --contains: two present values and an absent one
                    options = []
                    for probe in present + ["absent.value"]:
                        options += ["--contains", probe]
                    peer = peer.replace("{probes}", probes_file)
                    expect_same = False  # an exit status against a count of lines found
                sides = [("command", tool)] + ([("before", before)] if before else [])
                commands = {side: " ".join([shell_quote(path)] + [shell_quote(o) for o in options])
                            for side, path in sides}
                commands["peer"] = peer
                runs = {side: [] for side in commands}
                outputs = {side: os.path.join(work, "out." + side) for side in commands}
                for _ in range(args.runs):
                    for side, line in commands.items():
                        runs[side].append(run(line, text, outputs[side], args.cpu))
                out_mine, out_peer = outputs["command"], outputs["peer"]
                if before and subprocess.run(["cmp", "-s", out_mine, outputs["before"]]).returncode != 0:
                    sys.exit(f"{shape} {name}: the two builds' outputs differ")
                if "sort -u" in name:  # the same values, in another order
                    mine_sorted = subprocess.run(["bash", "-c", f"LC_ALL=C sort {out_mine} | cmp -s - {out_peer}"])
                    same = "as a set" if mine_sorted.returncode == 0 else "NO"
                elif expect_same:
                    same = "yes" if subprocess.run(["cmp", "-s", out_mine, out_peer]).returncode == 0 else "NO"
                else:
                    with open(out_peer) as f:
                        same = "yes" if f.read().strip() == "2" else "NO"
                cpu = {side: statistics.median(r[0] for r in runs[side]) for side in runs}
                wall = {side: statistics.median(r[1] for r in runs[side]) for side in runs}
                mib = {side: max(r[2] for r in runs[side]) / 1024 for side in runs}
                order = (["before"] if before else []) + ["command", "peer"]
                cells = [f"{cpu[side]:.3f}" for side in order]
                if before:
                    cells.append(ratio(cpu['command'], cpu['before']))
                cells.append(ratio(cpu['command'], cpu['peer']))
                cells.append(", ".join(f"{wall[side]:.2f}" for side in order))
                cells.append(", ".join(f"{mib[side]:.1f}" for side in order))
                print(f"| {shape} | {name} | " + " | ".join(cells) + f" | {same} |", flush=True)
            os.unlink(text)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
