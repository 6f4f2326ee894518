#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compiles every C++ and C snippet of the README, so that it cannot drift from
the headers. A snippet's #include lines and function definitions (from a line
that opens a body at column 0 to its closing brace) go to file scope; the other
lines become the body of a function.

usage: readme_snippets.py README INCLUDE_DIR CXX CC
"""
import re
import subprocess
import sys
import tempfile

readme, include, cxx, cc = sys.argv[1:5]
PRELUDE = {
    "cpp": ["#include <DnsArray.h>", "#include <algorithm>", "#include <cstdlib>", "#include <iostream>",
            "#include <iterator>", "#include <string>"],
    "c": ["#include <errno.h>", "#include <stdio.h>", "#include <stdlib.h>"],
}
COMPILE = {
    "cpp": [cxx, "-std=c++11", "-x", "c++"],
    "c": [cc, "-std=c99", "-x", "c"],
}

snippets = re.findall(r"^```(cpp|c)\n(.*?)^```", open(readme).read(), re.S | re.M)
failures = 0
for number, (language, code) in enumerate(snippets, 1):
    scope, body, in_function = [], [], False
    for line in code.splitlines():
        opens_function = re.match(r"^(?!(for|if|while|switch)\b)\w[^=;]*\)\s*(const\s*)?\{", line)
        if in_function or opens_function or line.startswith("#include"):
            scope.append(line)
            in_function = (in_function or bool(opens_function)) and line != "}"
        else:
            body.append("    " + line)
    unit = "\n".join(PRELUDE[language] + scope + ["void snippet(void);", "void snippet(void) {"] + body + ["}", ""])
    with tempfile.NamedTemporaryFile("w", suffix="." + language) as source:
        source.write(unit)
        source.flush()
        result = subprocess.run(COMPILE[language] + ["-Wall", "-Wextra", "-Werror", "-Wno-unused-variable", "-fsyntax-only", "-I", include,
                                                     source.name], capture_output=True, text=True)
    if result.returncode != 0:
        failures += 1
        print(f"README snippet {number} ({language}) does not compile:\n{unit}\n{result.stderr}")
print(f"{len(snippets) - failures} passed, {failures} failed")
sys.exit(1 if failures or not snippets else 0)
