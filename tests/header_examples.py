#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compiles and runs every `Example:` block of the public headers against the
built library, so that the documentation cannot drift from the code.

An example is the @code block right after a comment line "Example:"
(`/// Example:` or ` * Example:`), up to its @endcode. Each becomes the body of its own function, in
a block of its own: an array `a` (empty) stands outside it, for the examples
that use one without making it. A trailing comment on a line that ends a
statement is read as results, split at ';' and then at ',', and comment-only
lines continue the one before. These results become checks:

  elements: "x", "y"   the array the statement names holds exactly these (none
                       after "elements:" is the empty array)
  NAME stays empty     array NAME holds no element
  true, false, 12, "text"
                       the value of the line's last statement
  EXPR == VALUE        that comparison holds (a C string compares by strcmp)
  prints "text"        what the example writes to std::cout holds the text (C++)

Anything else is prose: it is printed as unchecked, and checks nothing.

Examples of declarations whose definitions are not in the library yet are
listed in NOT_YET_BUILT, by the name the documented declaration gives; they
are neither compiled nor run. An entry that names no example is an error.

usage: header_examples.py INCLUDE_DIR LIBRARY CXX CC
"""
import os
import re
import subprocess
import sys
import tempfile

# Empty this set once each of these is defined in the library.
NOT_YET_BUILT = set()

HEADERS = [("DnsArray.h", "cpp"), ("dnsarray/reading.h", "cpp"), ("dnsarray/statements.h", "cpp"),
           ("dnsarray/edits.h", "cpp"), ("dnsarray/views.h", "cpp"), ("dnsarray/c.h", "c")]

STRING = r'"(?:[^"\\]|\\.)*"'


def split_comment(line):
    """The code and the trailing // comment of a line, quotes respected."""
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i):
            return line[:i].rstrip(), line[i + 2:].strip()
        i += 1
    return line.rstrip(), None


def split_top(text, separator):
    """Splits at `separator` outside quotes, parentheses, brackets and braces."""
    parts, depth, quote, start, i = [], 0, None, 0, 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == separator and depth == 0:
            parts.append(text[start:i])
            start = i + 1
        i += 1
    parts.append(text[start:])
    return parts


def documented_name(lines, start):
    """The name that the first declaration after line `start` gives."""
    for line in lines[start:]:
        stripped = line.strip()
        if not stripped or stripped.startswith(("//", "*", "/*")):
            continue
        match = re.search(r"\b(?:class|struct)\s+(?:\w+\s+)*?((?:\w+::)*\w+)\s*(?:\{|:(?!:))", stripped)
        if match:
            return match.group(1)
        match = re.search(r"(operator\s*[^\s(]+|\w+)\s*\(", stripped)
        return match.group(1) if match else stripped
    return "?"


def examples(path):
    """Each Example: block of a header: (line number, documented name, [(line number, code)])."""
    lines = open(path).read().split("\n")
    found = []
    for number, line in enumerate(lines):
        if re.match(r"^\s*//(?!/)\s*Example:", line):
            raise SystemExit(f"{path}:{number + 1}: an example in a plain comment: write the block as /// comments")
        marker = re.match(r"^(\s*(?:///|\*))\s*Example:\s*$", line)
        if not marker:
            continue
        prefix = marker.group(1)
        opening = lines[number + 1] if number + 1 < len(lines) else ""
        if opening.strip() != prefix.strip() + " @code":
            raise SystemExit(f"{path}:{number + 2}: an Example: line must be followed by {prefix.strip()} @code")
        code, end = [], number + 2
        while end < len(lines) and lines[end].startswith(prefix) and lines[end].strip() != prefix.strip() + " @endcode":
            code.append((end + 1, lines[end][len(prefix):]))
            end += 1
        if end == len(lines) or not lines[end].startswith(prefix):
            raise SystemExit(f"{path}:{number + 1}: an example's @code has no @endcode")
        margin = min((len(text) - len(text.lstrip(" ")) for _, text in code if text.strip()), default=0)
        found.append((number + 1, documented_name(lines, end + 1), [(n, text[margin:]) for n, text in code]))
    return found


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Example:
    def __init__(self, language, header, line, name, code):
        self.language, self.header, self.line, self.name = language, header, line, name
        self.code = code
        self.unchecked = []
        self.values = 0

    def where(self, line, what):
        return c_string(f"{self.header}:{line}: {what}")

    def arrays_in(self, code, known):
        for identifier in re.findall(r"[A-Za-z_]\w*", re.sub(STRING, '""', code)):
            if identifier in known:
                return identifier
        return "a"

    def check_elements(self, array, literals, line, what):
        if self.language == "cpp":
            return f"check_elements({array}, {{{', '.join(literals)}}}, {self.where(line, what)});"
        listed = ", ".join(literals) or "NULL"
        return (f"check_elements({array}, (const char *const[]){{{listed}}}, {len(literals)}, "
                f"{self.where(line, what)});")

    def check_equal(self, left, right, line, what):
        if self.language == "cpp":
            return f"check(comparable({left}) == comparable({right}), {self.where(line, what)});"
        if re.fullmatch(STRING, right):
            return f"check(strcmp({left}, {right}) == 0, {self.where(line, what)});"
        return f"check(({left}) == ({right}), {self.where(line, what)});"

    def translate(self, known, line, code, comment, printed):
        """The code of one line, and the checks of its comment after it."""
        checks, value = [], None
        statement_ends = code.rstrip().endswith(";")
        for part in split_top(comment, ";"):
            part = part.strip()
            if not part:
                continue
            elements = re.fullmatch(r"elements:\s*(.*)", part)
            if elements:
                literals = re.findall(STRING, elements.group(1))
                if statement_ends and re.fullmatch(r"\s*(?:%s\s*(?:,\s*%s\s*)*)?" % (STRING, STRING),
                                                   elements.group(1)):
                    checks.append(self.check_elements(self.arrays_in(code, known), literals, line, part))
                else:
                    self.unchecked.append((line, part))
                continue
            for clause in split_top(part, ","):
                clause = clause.strip()
                empty = re.fullmatch(r"(\w+) stays empty", clause)
                prints = re.fullmatch(r"prints (%s)" % STRING, clause)
                literal = re.fullmatch(r"true|false|-?\d+|%s" % STRING, clause)
                comparison = split_top(clause, "=")
                if empty and statement_ends:
                    checks.append(self.check_elements(empty.group(1), [], line, clause))
                elif prints and self.language == "cpp":
                    printed.append((line, prints.group(1)))
                elif literal and statement_ends:
                    if value is None:
                        self.values += 1
                        value = f"example_value_{self.values}"
                    checks.append(self.check_equal(value, clause, line, clause))
                elif len(comparison) == 3 and comparison[1] == "" and statement_ends:
                    checks.append(self.check_equal(comparison[0].strip(), comparison[2].strip(), line, clause))
                else:
                    self.unchecked.append((line, clause))
        if value is not None:
            statements = split_top(code.rstrip()[:-1], ";")
            before, last = ";".join(statements[:-1]), statements[-1].strip()
            keep = "const auto" if self.language == "cpp" else f"const __typeof__({last})"
            code = (before + ";" if before.strip() else "") + f" {keep} {value} = ({last});"
        return [code] + checks

    def function(self, index):
        known = {"a"}
        out, printed, entries = [], [], []
        for line, text in self.code:
            code, comment = split_comment(text)
            if not code.strip() and comment is not None and entries:
                entries[-1][2] += " " + comment
            else:
                entries.append([line, code, comment or ""])
        for line, code, comment in entries:
            known.update(re.findall(r"\bDnsArray\s+(\w+)\s*[({=;]", code))
            known.update(re.findall(r"\bdnsarray\s*\*\s*(\w+)", code))
            out += self.translate(known, line, code, comment, printed) if comment else [code]
        body = "\n        ".join(out)
        if self.language == "cpp":
            prints = "".join(f"\n    check(printed.str().find({text}) != std::string::npos, "
                             f"{self.where(line, 'prints ' + text)});" for line, text in printed)
            return f"""
// {self.header}:{self.line} ({self.name})
static int example_{index}() {{
    DnsArray a;
    std::ostringstream printed;
    {{
        Capture capture(printed);
        {body}
    }}{prints}
    return 0;
}}
"""
        return f"""
/* {self.header}:{self.line} ({self.name}) */
static int example_{index}(void) {{
    dnsarray *a = dnsarray_new();
    {{
        {body}
    }}
    dnsarray_free(a);
    return 0;
}}
"""


PRELUDE = {
    "cpp": r"""
#include <HEADER>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The examples name the kinds of findings as the class's own members do.
using Finding = DnsArray::Finding;

static int failures = 0;

static void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: does not hold\n", what);
        ++failures;
    }
}

static void check_elements(const DnsArray& array, std::vector<std::string> expected, const char* what) {
    check(std::vector<std::string>(array.begin(), array.end()) == expected, what);
}

// C strings compare by their text.
static std::string comparable(const char* text) { return text; }
static std::string comparable(char* text) { return text; }
template <typename T>
static const T& comparable(const T& value) { return value; }

// What an example writes to std::cout, kept for its checks.
struct Capture {
    explicit Capture(std::ostringstream& into) : saved(std::cout.rdbuf(into.rdbuf())) {}
    ~Capture() { std::cout.rdbuf(saved); }
    std::streambuf* saved;
};
""",
    "c": r"""
#include <HEADER>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "%s: does not hold\n", what);
        ++failures;
    }
}

struct walk {
    const char *const *expected;
    size_t count;
    size_t at;
    int same;
};

static int compare(const char *value, size_t length, void *user) {
    struct walk *w = user;
    if (w->at >= w->count || strlen(w->expected[w->at]) != length || memcmp(w->expected[w->at], value, length) != 0) {
        w->same = 0;
    }
    ++w->at;
    return 0;
}

static void check_elements(const dnsarray *a, const char *const *expected, size_t count, const char *what) {
    struct walk w = {expected, count, 0, 1};
    dnsarray_foreach(a, compare, &w);
    check(w.same && w.at == count, what);
}
""",
}


def main():
    include, library, cxx, cc = sys.argv[1:5]
    status = 0
    named = set()
    with tempfile.TemporaryDirectory() as work:
        for header, language in HEADERS:
            chosen = []
            for line, name, code in examples(os.path.join(include, header)):
                named.add(name)
                if name in NOT_YET_BUILT:
                    print(f"{header}:{line}: not built yet, skipped: {name}")
                    continue
                chosen.append(Example(language, header, line, name, code))
            functions = [example.function(i) for i, example in enumerate(chosen)]
            calls = "".join(f"    example_{i}();\n" for i in range(len(chosen)))
            main_function = ("int main() {\n" if language == "cpp" else "int main(void) {\n") + calls + \
                "    return failures == 0 ? 0 : 1;\n}\n"
            source = os.path.join(work, f"examples.{language}")
            with open(source, "w") as out:
                # The header alone, as the example's reader would include it.
                out.write(PRELUDE[language].replace("<HEADER>", f"<{header}>") + "".join(functions) + main_function)
            program = os.path.join(work, f"examples_{language}")
            compiler = [cxx, "-std=c++17"] if language == "cpp" else [cc, "-std=c99"]
            link = [library, "-Wl,-rpath," + os.path.dirname(os.path.abspath(library))]
            if library.endswith(".a") and language == "c":
                link += ["-lstdc++", "-lm"]
            built = subprocess.run(compiler + ["-Wall", "-Wextra", "-Werror", "-Wno-sign-compare",
                                               "-Wno-unused-variable", "-Wno-unused-function", "-I", include,
                                               source, "-o", program] + link, capture_output=True, text=True)
            for example in chosen:
                for line, clause in example.unchecked:
                    print(f"{header}:{line}: unchecked: {clause}")
            if built.returncode != 0:
                print(f"{header}: the examples do not compile:\n{built.stderr}\n{open(source).read()}")
                status = 1
                continue
            ran = subprocess.run([program], capture_output=True, text=True)
            if ran.returncode != 0:
                print(f"{header}: the examples do not hold:\n{ran.stderr}")
                status = 1
                continue
            print(f"{header}: {len(chosen)} examples compiled and run, every check held")
            if not chosen:
                status = 1
    for name in sorted(NOT_YET_BUILT - named):
        print(f"NOT_YET_BUILT names {name}, which no example documents: remove it")
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
