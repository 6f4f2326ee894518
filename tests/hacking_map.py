#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""HACKING.md names every file of src/, tools/ and python/ (as `path`), and
every path it names in those directories exists: a file added, moved or
removed there without its line in the map fails here.

Its table of where each rule is written names, for each rule, the symbol
that holds it and the file beside it ("`byteClass` in `src/Classify.h`",
"`a` and `b` in `src/x.cpp`"): each code file there is named with a symbol
(but one "declared in"), and each symbol must be defined (not only declared
or mentioned) in the file named beside it, so that a rule moved elsewhere
moves its row too.

usage: hacking_map.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

DIRECTORIES = ("src", "tools", "python")
SKIPPED = ("__pycache__", ".pytest_cache", "build", "dist", ".pybuild")


def built(path):
    """Whether a path is build output (Python's caches, a build directory, a
    package's metadata), which a package build leaves in the tree."""
    parts = path.split("/")
    return (any(part in SKIPPED or part.endswith((".egg-info", ".dist-info")) for part in parts[:-1])
            or parts[-1].endswith((".pyc", ".pyo")))


def files(root):
    """The files of DIRECTORIES that git tracks or would (none that it
    ignores), without git every file; build output aside either way."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard",
                                 "--", *DIRECTORIES], check=True, capture_output=True, text=True).stdout
        return {path for path in listed.splitlines()
                if not built(path) and os.path.exists(os.path.join(root, path))}
    except (OSError, subprocess.CalledProcessError):
        pass
    present = set()
    for directory in DIRECTORIES:
        for parent, _, names in os.walk(os.path.join(root, directory)):
            present.update(os.path.relpath(os.path.join(parent, name), root) for name in names)
    return {path for path in present if not built(path)}


RULES_HEADING = "## Where each rule is written"
CODE_FILE = re.compile(r"(?:src|tools|python|include|tests|bench|fuzz)/[^`\s]+\.(?:h|c|cpp|py)$")
SYMBOL = re.compile(r"[A-Za-z_]\w*(?:(?:::|\.)[A-Za-z_]\w*)*")


def rule_places(text):
    """The place column of each row of the rules table."""
    section = text.split(RULES_HEADING, 1)[1].split("\n## ", 1)[0] if RULES_HEADING in text else ""
    places = []
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 2 and cells[0] != "rule" and not set(cells[0]) <= set("-: "):
            places.append(cells[1])
    return places


def symbols_in_files(place):
    """[(file, [symbols])] for each code file the place names: the symbols are
    the code spans just before " in `file`", joined by ", " or " and "."""
    spans = list(re.finditer(r"`([^`]+)`", place))
    named = []
    for i, span in enumerate(spans):
        if not CODE_FILE.match(span.group(1)) or place[: span.start()].endswith("declared in "):
            continue  # a header that only declares what the row's symbols define
        symbols, j, joiner = [], i - 1, r"\s+in\s+"
        while j >= 0 and SYMBOL.fullmatch(spans[j].group(1)) and \
                re.fullmatch(joiner, place[spans[j].end():spans[j + 1].start()]):
            symbols.insert(0, spans[j].group(1))
            j, joiner = j - 1, r",\s+|\s+and\s+|,\s+and\s+"
        named.append((span.group(1), symbols))
    return named


def without_comments(code, python):
    if python:
        return re.sub(r"#[^\n]*", "", code)
    code = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), code, flags=re.S)
    code = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', code)
    return re.sub(r"//[^\n]*", "", code)


def defines(code, symbol, python):
    """Whether `code` defines `symbol`: a class, function, constant, alias,
    macro or enumerator of that name, with its body or value there."""
    if python:  # Class.method: the class, and the method indented in the file
        *outer, name = symbol.split(".")
        if outer and not re.search(r"^class\s+%s\b" % re.escape(outer[0]), code, flags=re.M):
            return False
        indent = r"\s+" if outer else ""
        return re.search(r"^%s(?:async\s+)?(?:def|class)\s+%s\b|^%s%s\s*(?::[^=\n]+)?=[^=]"
                         % (indent, re.escape(name), indent, re.escape(name)), code, flags=re.M) is not None
    *qualifiers, name = symbol.split("::")
    qualified = "".join(re.escape(q) + r"\s*::\s*" for q in qualifiers) if qualifiers else r"(?:\w+::)*"
    target = qualified + re.escape(name) + r"\b"
    if re.search(r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(?:\w+\s+)*%s\s*(?::[^;{]*)?\{" % target, code):
        return True
    if re.search(r"^\s*(?:using\s+%s\s*=|#\s*define\s+%s)" % (target, target), code, flags=re.M):
        return True
    declaration = r"^[ \t]*(?:template\s*<[^;{]*?>\s*)?(?:[\w:<>,*&~\[\]]+[ \t]+)*[*&]*"
    if re.search(declaration + target + r"\s*(?:\[[^\]]*\]\s*)?(?:=|\{)", code, flags=re.M):
        return True  # a variable or constant with its value
    for match in re.finditer(declaration + r"(?:[\w:<>~]+::)?" + target + r"\s*\(", code, flags=re.M):
        depth, i = 1, match.end()
        while i < len(code) and depth:
            depth += {"(": 1, ")": -1}.get(code[i], 0)
            i += 1
        rest = re.match(r"[^;{}]*", code[i:]).group(0)
        if i + len(rest) < len(code) and code[i + len(rest)] == "{" and "=" not in rest.replace("==", ""):
            return True  # a function with its body
    for body in re.findall(r"\benum\b[^{};]*\{([^}]*)\}", code):
        if re.search(r"(?:^|[,{\s])%s\s*(?:=[^,]*)?(?:,|$)" % re.escape(name), body.strip(), flags=re.M):
            return True
    return False


# What `defines` must tell apart, so that the check can fail: a definition
# counts; a declaration, a call or a mention in a comment does not.
# (code, symbol, whether the code is Python, whether it defines the symbol)
SELF_CHECK = [
    ("int f(int x) {\n    return x;\n}\n", "f", False, True),
    ("int f(int x);\n", "f", False, False),
    ("    y = f(2);\n    if (f(3)) {\n", "f", False, False),
    ("// f() { }\n", "f", False, False),
    ("bool A::g() const noexcept {\n", "A::g", False, True),
    ("bool B::g() const {\n", "A::g", False, False),
    ("constexpr int kX = 1;\n", "kX", False, True),
    ("struct S;\n", "S", False, False),
    ("struct S : T {\n", "S", False, True),
    ("enum E { kA, kB };\n", "kB", False, True),
    ("class C:\n    def m(self):\n", "C.m", True, True),
    ("def m():\n", "C.m", True, False),
    ("TABLE = {}\n", "TABLE", True, True),
]


def check_rules(root, text):
    """The problems of the rules table: a code file named with no symbol, a
    symbol not defined in the file beside it."""
    problems = []
    for code, symbol, python, expected in SELF_CHECK:
        if defines(without_comments(code, python), symbol, python) != expected:
            problems.append(f"the check itself is wrong: {symbol!r} in {code!r} should give {expected}")
    for place in rule_places(text):
        for path, symbols in symbols_in_files(place):
            if not symbols:
                problems.append(f"the rules table names {path} with no symbol: name what holds the rule there")
                continue
            try:
                code = open(os.path.join(root, path), encoding="utf-8").read()
            except OSError:
                problems.append(f"the rules table names {path}, which cannot be read")
                continue
            code = without_comments(code, path.endswith(".py"))
            for symbol in symbols:
                if not defines(code, symbol, path.endswith(".py")):
                    problems.append(f"the rules table says {symbol} is in {path}, which does not define it")
    return problems


def main():
    root = sys.argv[1]
    text = open(os.path.join(root, "HACKING.md"), encoding="utf-8").read()
    named = set(re.findall(r"`((?:%s)/[^`\s]+)`" % "|".join(DIRECTORIES), text))
    present = files(root)
    missing = sorted(present - named)
    stale = sorted(path for path in named - present if "*" not in path)
    for path in missing:
        print(f"HACKING.md does not name {path}: give it a line where it belongs")
    for path in stale:
        print(f"HACKING.md names {path}, which does not exist")
    problems = check_rules(root, text)
    for problem in problems:
        print(problem)
    if not missing and not stale:
        print(f"HACKING.md names each of the {len(present)} files of {', '.join(DIRECTORIES)}")
    if not problems:
        print(f"each of the {len(rule_places(text))} rules names where it is defined")
    return 1 if missing or stale or problems else 0


if __name__ == "__main__":
    sys.exit(main())
