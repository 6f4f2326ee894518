#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Presents the headers' plain comments to Doxygen as documentation, so that
the headers stay written for people reading them.

- A comment block (// lines, or one /* */) directly above a declaration
  documents it; the first block of a file, under its license line, documents
  the file. Blocks followed by a blank line stay plain comments.
- A trailing comment on a member or a #define documents that member.
- In a documenting block, lines indented further than its text are code, and
  are shown as code blocks.

usage: doxygen_filter.py HEADER  (writes the filtered header to standard output)
"""
import re
import sys

LINE = re.compile(r"^(\s*)//( ?)(.*)$")
OPEN = re.compile(r"^(\s*)/\*(?!\*)(.*)$")
TRAILING = re.compile(r"^(\s*\S.*?;|\s*#define \S+ .*?\S)(\s+)(//|/\*)(?![*/<])(.*)$")


def texts_of_block(lines):
    """The text of each line of a comment block, without its markers."""
    texts = []
    if lines[0].lstrip().startswith("//"):
        for line in lines:
            texts.append(LINE.match(line).group(3))
        return texts
    for number, line in enumerate(lines):
        text = line.strip()
        if number == 0:
            text = text[2:]
        if text.endswith("*/"):
            text = text[:-2].rstrip()
        if number > 0 and text.startswith("*"):
            text = text[1:]
        elif number > 0:
            text = " " + text
        texts.append(text[1:] if text.startswith(" ") else text)
    return texts


def plain(text):
    """Prose as written: a backslash or an at sign outside `code` starts no command."""
    parts = text.split("`")
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r"([\\@])", r"\\\1", parts[i])
    return "`".join(parts)


def documented(indent, texts, file_block):
    """A Doxygen block with code lines inside code fences."""
    out, in_code = [], False
    if file_block:
        out.append(indent + "/// @file")
    for text in texts:
        code = text.startswith("  ") and text.strip() != ""
        if code and not in_code:
            out.append(indent + "/// @code")
        elif not code and in_code and text.strip() != "":
            out.append(indent + "/// @endcode")
        elif not code and in_code:
            out.append(indent + "/// @endcode")
            in_code = False
            out.append(indent + "///")
            continue
        in_code = code
        out.append((indent + "/// " + (text[2:] if code else plain(text))).rstrip())
    if in_code:
        out.append(indent + "/// @endcode")
    return out


def main(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    out, i, seen_block = [], 0, False
    while i < len(lines):
        line = lines[i]
        start = i
        if LINE.match(line) and not line.lstrip().startswith("///"):
            while i < len(lines) and LINE.match(lines[i]):
                i += 1
        elif OPEN.match(line):
            while i < len(lines) and "*/" not in lines[i]:
                i += 1
            i += 1
        else:
            match = TRAILING.match(line)
            if match:
                marker = "///<" if match.group(3) == "//" else "/**<"
                line = match.group(1) + match.group(2) + marker + match.group(4)
            out.append(line)
            i += 1
            continue
        block = lines[start:i]
        after = lines[i] if i < len(lines) else ""
        if "SPDX-License-Identifier" in block[0]:
            out.append(block[0])
            block = block[1:]
            if not block:
                continue
        file_block = not seen_block
        seen_block = True
        if file_block or (after.strip() != "" and not after.lstrip().startswith("#endif")):
            indent = re.match(r"\s*", block[0]).group(0)
            out.extend(documented(indent, texts_of_block(block), file_block))
        else:
            out.extend(block)
    sys.stdout.write("\n".join(out))


main(sys.argv[1])
