#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the README's examples exactly as they stand and compares what they
print with what the README shows, so that the examples cannot drift from the
library.

How to write an example in the README:

- ```cpp and ```c blocks are whole programs (their includes and `main`). Each
  is compiled on its own against the headers and the built library (C++11 or
  C99, -Wall -Wextra -Werror) and run. What it prints on standard output
  must equal the block fenced ```output that follows it; with no such block
  it must print nothing. It must exit with status 0.
- ```sh blocks are terminal sessions: each line starting with `$ ` is a
  command (a line ending in a backslash continues it), and the lines after
  it, up to the next command, are what it prints (standard output and error
  together). The commands run one after another with bash, in one scratch
  directory, with the built `dnsarray` first on PATH; each must exit with
  status 0 (show another status with `; echo $?`).
- ```python blocks are whole scripts, run with the interpreter given and
  compared with a following ```output block like programs. When a module
  that a block imports cannot be imported, the Python blocks are skipped
  with a message saying so.
- Anything else (```console for build and install instructions, ```cmake,
  ```text) is shown and not run.

usage: readme_snippets.py README INCLUDE_DIR LIBRARY CXX CC [TOOL_DIR [PYTHON]]
  LIBRARY is the built libdnsarray (shared or static); TOOL_DIR holds the
  built dnsarray command ("" when there is none).
"""
import os
import re
import subprocess
import sys
import tempfile

readme, include, library, cxx, cc = sys.argv[1:6]
tool_dir = os.path.abspath(sys.argv[6]) if len(sys.argv) > 6 and sys.argv[6] else ""
python = sys.argv[7] if len(sys.argv) > 7 else ""

BLOCK = re.compile(r"^```(\w*)\n(.*?)^```\n(?:\n```output\n(.*?)^```\n)?", re.S | re.M)
static = library.endswith(".a")
library_dir = os.path.dirname(os.path.abspath(library))
link = [library] + (["-lstdc++", "-lm"] if static else ["-Wl,-rpath," + library_dir])
COMPILE = {
    "cpp": [cxx, "-std=c++11", "-x", "c++"],
    "c": [cc, "-std=c99", "-pedantic", "-x", "c"],
}

text = open(readme, encoding="utf-8").read()
failures, passed, skipped = [], 0, []


def line_of(match):
    return text.count("\n", 0, match.start()) + 1


def compare(where, shown, printed):
    if printed != shown:
        failures.append(f"{where}: printed\n{printed}\ninstead of\n{shown}")
        return False
    return True


def run_program(where, language, code, shown, scratch):
    source = os.path.join(scratch, "snippet." + language)
    program = os.path.join(scratch, "snippet")
    with open(source, "w", encoding="utf-8") as out:
        out.write(code)
    build = subprocess.run(COMPILE[language] + ["-Wall", "-Wextra", "-Werror", "-I", include, source, "-x", "none", "-o", program]
                           + link, capture_output=True, text=True, errors="replace")
    if build.returncode != 0:
        failures.append(f"{where}: does not compile:\n{build.stderr[:4000]}")
        return False
    result = subprocess.run([program], capture_output=True, text=True, errors="replace", cwd=scratch)
    if result.returncode != 0:
        failures.append(f"{where}: exits with status {result.returncode}\n{result.stderr}")
        return False
    return compare(where, shown or "", result.stdout)


def run_session(where, code, scratch):
    commands = []  # [command, expected output]
    for line in code.splitlines():
        if commands and commands[-1][0].endswith("\\") and not commands[-1][1]:
            commands[-1][0] += "\n" + line
        elif line.startswith("$ "):
            commands.append([line[2:], ""])
        elif commands:
            commands[-1][1] += line + "\n"
        else:
            failures.append(f"{where}: a shell block must start with a `$ ` command line")
            return False
    env = dict(os.environ, PATH=tool_dir + os.pathsep + os.environ["PATH"], LC_ALL="C")
    for command, shown in commands:
        result = subprocess.run(["bash", "-c", command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace", cwd=scratch, env=env)
        if result.returncode != 0:
            failures.append(f"{where}: `{command}` exits with status {result.returncode}\n{result.stdout}")
            return False
        if not compare(f"{where}: `{command}`", shown, result.stdout):
            return False
    return True


def importable(code):
    for module in re.findall(r"^(?:import|from)\s+(\w+)", code, re.M):
        if subprocess.run([python, "-c", f"import {module}"], capture_output=True).returncode != 0:
            return module
    return None


for match in BLOCK.finditer(text):
    language, code, shown = match.groups()
    where = f"README.md:{line_of(match)} ({language})"
    with tempfile.TemporaryDirectory() as scratch:
        if language in COMPILE:
            passed += run_program(where, language, code, shown, scratch)
        elif language == "sh":
            if not tool_dir:
                skipped.append(f"{where}: no dnsarray command in this build")
                continue
            passed += run_session(where, code, scratch)
        elif language == "python":
            missing = importable(code) if python else "python3"
            if missing:
                skipped.append(f"{where}: `{missing}` cannot be imported here")
                continue
            source = os.path.join(scratch, "snippet.py")
            with open(source, "w", encoding="utf-8") as out:
                out.write(code)
            result = subprocess.run([python, source], capture_output=True, text=True, errors="replace", cwd=scratch)
            if result.returncode != 0:
                failures.append(f"{where}: exits with status {result.returncode}\n{result.stderr}")
                continue
            passed += compare(where, shown or "", result.stdout)
        elif shown is not None:
            failures.append(f"{where}: an output block follows a block that is not run")

for reason in skipped:
    print(f"skipped {reason}")
for failure in failures:
    print(failure, end="\n\n")
print(f"README examples: {passed} ran as shown, {len(failures)} did not, {len(skipped)} skipped")
sys.exit(1 if failures or not passed else 0)
