#!/usr/bin/python3
"""carried.py INCLUDE PAGE: fails naming each comment and each constant of the public headers that
the page does not carry.

The headers are those of INCLUDE/zeb that declare exports. Every comment of theirs, inside a type
or a list of constants too, must stand on the page in its words and their order, whatever their
line breaks, the stars that begin its lines and the marks of markdown before them. Every constant,
a member of an enum or a name that #define gives a value, must stand there as it is defined. This
reads the headers on its own, apart from tools/reports/reference.py, which writes the page.
"""

import re
import sys
from collections import Counter
from pathlib import Path

# Words that mark a comment, its lines, a title or a block, and no word of the text.
MARKS = {"/*", "*/", "*", "====", "----", "##", "###", "```", "```c"}


def words(text):
    """The words of a text, without marks, and without the backslash that escapes a mark of
    markdown at the start of a line."""
    return " ".join(word.removeprefix("\\") for word in text.split() if word not in MARKS)


def comments(source):
    """(line, words) of each comment."""
    for match in re.finditer(r"/\*.*?\*/", source, re.S):
        yield source.count("\n", 0, match.start()) + 1, words(match[0])


def constants(source):
    """(line, definition) of each member of an enum and each constant of #define, with single
    spaces."""
    code = re.sub(r"/\*.*?\*/", lambda c: re.sub(r"[^\n]", " ", c[0]), source, flags=re.S)
    for body in re.finditer(r"\benum\b[^{;]*\{(.*?)\}", code, re.S):
        at = body.start(1)
        for member in body[1].split(","):
            if member.strip():
                line = code.count("\n", 0, at + len(member) - len(member.lstrip())) + 1
                yield line, " ".join(member.split())
            at += len(member) + 1
    for define in re.finditer(r"^#define (\w+) +(.*?)\s*$", code, re.M):
        yield code.count("\n", 0, define.start()) + 1, f"#define {define[1]} {define[2]}"


def missing(include, page):
    text = f" {words(page.read_text())} "
    spaced = f" {' '.join(page.read_text().split())} "
    found, said_before = [], Counter()
    for header in sorted((include / "zeb").glob("*.h")):
        source = header.read_text()
        if not re.search(r"^ZEB_(CORE_)?API ", source, re.M):
            continue
        # A comment that the headers give more than once stands on the page as often.
        for line, said in comments(source):
            said_before[said] += 1
            if text.count(f" {said} ") < said_before[said]:
                found.append(f'{page}: no comment "{said[:72]}" of {header.name}:{line}')
        found += [f'{page}: no constant "{defined}" of {header.name}:{line}'
                  for line, defined in constants(source)
                  if not re.search(rf"[ {{(]{re.escape(defined)}[ ,}}]", spaced)]
    return found


def main():
    include, page = Path(sys.argv[1]), Path(sys.argv[2])
    found = missing(include, page)
    for complaint in found:
        print(complaint, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
