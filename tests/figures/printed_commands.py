#!/usr/bin/env python3
"""Runs every command that the README and the pages of docs/ print, from the checkout's root, as a
reader would: a command that asks for help or only checks runs whole, any other asks for its help,
so that a program that is missing, not executable or refuses what the page gives it fails, as does
one whose help does not name an option that the page gives. Commands are the lines of shell blocks,
and the inline code that starts with a program that the pages use or with a path of the checkout,
read as the page renders it, each line end a space. No inline code may be broken after a hyphen,
which reads as a space inside a word. A CMake option that names a file of the checkout must name it
by a whole path, which an outside project needs. Then, on a copy of the pages with such faults
planted, each must be found.
usage: printed_commands.py SOURCE WORK
"""

import bisect
import itertools
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

PROGRAMS = {"./dev", ".ci/run", "cmake", "ctest", "pkg-config", "python3", "taskset"}
PATHS = ("./", ".ci/", "tools/", "build/bin/")
SHELL_BLOCKS = {"sh", "bash", "shell", "console"}
ASSIGNMENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*=")
# A word of capitals stands for a value. ./dev answers for help before it looks at its arguments,
# but for COMMAND, which names what it runs.
PLACEHOLDER = re.compile(r"[A-Z]{3,}")
DEV_EXAMPLES = {"COMMAND": "test"}
# Checks that change nothing, which run whole.
WHOLE = re.compile(r"(.* )?(--help|-h)|(python3 (-B )?)?tools/reports/\w+\.py --check")


def pages(root):
    return [root / "README.md", *sorted((root / "docs").rglob("*.md"))]


FENCED = re.compile(r"^```(\w*)\n(.*?)^```", re.M | re.S)
# A line that starts a block of its own: a heading, a table's row or a list's item.
BLOCK_START = re.compile(r"#{1,6}( |$)|\||[-+*] |\d+[.)] ")
BACKTICKS = re.compile(r"(?<!\\)`+")


def printed(text):
    """(line, code, broken) of each piece of code that the page prints: the lines of its shell
    blocks, and its inline code elsewhere, as a reader sees it; broken is whether a line of the
    source ends inside the code right after a hyphen, which a reader sees followed by a space."""
    found, outside, end = [], [], 0
    for block in FENCED.finditer(text):
        outside.append(text[end:block.start()] + "\n" * block[0].count("\n"))
        end = block.end()
        if block[1] in SHELL_BLOCKS:
            first = text.count("\n", 0, block.start(2)) + 1
            for number, line in enumerate(block[2].splitlines(), first):
                line = re.sub(r"(^|\s)#.*", "", line).strip()
                if line:
                    found.append((number, line, False))
    for first, lines in paragraphs("".join(outside) + text[end:]):
        found += inline_code(first, lines)
    return sorted(found)


def paragraphs(text):
    """(number of its first line, its lines) of each paragraph of the text, each line without the
    spaces that lead it, as Markdown drops them. A blank line ends a paragraph, and a heading, a
    table's row or a list's item starts one."""
    found = []
    for number, line in enumerate(text.split("\n"), 1):
        line = line.strip()
        if not line:
            continue
        if BLOCK_START.match(line) or not found or found[-1][0] + len(found[-1][1]) < number:
            found.append((number, []))
        found[-1][1].append(line)
    return found


def inline_code(first, lines):
    """(line, code, broken) of each code span of a paragraph, read as Markdown reads it: the lines
    joined, each line end a space; a span opened by a run of backticks closed by the next run of as
    many, and a space that leads and one that ends it both dropped."""
    text = " ".join(lines)
    ends = list(itertools.accumulate(len(line) + 1 for line in lines))
    found, at = [], 0
    while opening := BACKTICKS.search(text, at):
        ticks = opening[0]
        closing = re.compile(f"(?<!`){ticks}(?!`)").search(text, opening.end())
        if not closing:
            at = opening.end()
            continue
        code = text[opening.end():closing.start()]
        if code.startswith(" ") and code.endswith(" ") and code.strip():
            code = code[1:-1]
        line = first + bisect.bisect_right(ends, opening.start())
        broken = any(opening.end() < end <= closing.start() and text[end - 2] == "-"
                     for end in ends)
        found.append((line, code, broken))
        at = closing.end()
    return found


def words_of(code):
    try:
        return shlex.split(code)
    except ValueError:
        return []


def settings_and_program(code):
    """The settings of the environment that start a command line, and the rest of its words."""
    words = words_of(code)
    settings = 0
    while settings < len(words) and ASSIGNMENT.match(words[settings]):
        settings += 1
    return words[:settings], words[settings:]


def is_command(code, root):
    settings, words = settings_and_program(code)
    if not words:
        return False
    program = words[0]
    if settings or len(words) > 1:
        return program in PROGRAMS or program.startswith(PATHS)
    # A lone path is a command where it names a program of the checkout; a module is no command.
    path = root / program
    return program.startswith(PATHS) and path.is_file() and os.access(path, os.X_OK)


def as_run(code):
    """The command line that stands for the printed one, and the options whose help it asks for:
    itself where it only checks or asks for help, else its request for help; for a program but
    ./dev, a value to fill in leaves only the program to ask, as does CMake's build mode, which
    answers no request for help."""
    settings, program = settings_and_program(code)
    if program[0] == "./dev":
        program = [DEV_EXAMPLES.get(word, word) for word in program]
    elif any(PLACEHOLDER.fullmatch(word) for word in program) or program[1:2] == ["--build"]:
        program = program[:1]
    asked = []
    if not WHOLE.fullmatch(" ".join(program)):
        asked = [option(word) for word in program[1:] if word.startswith("-")]
        program.append("--help")
    settings = [f"{name}={shlex.quote(value)}" for name, value in (s.split("=", 1) for s in settings)]
    return " ".join(settings + [shlex.join(program)]), asked


def option(word):
    """The option that a word gives, as a program's help names it: CMake's `-DNAME=VALUE` is -D."""
    return "-D" if re.match(r"-D\w", word) else word.split("=", 1)[0]


def unnamed(options, help_text):
    """The options that the help does not name as whole words. A program may take the start of an
    option for the option, "--one-" for "--one-thread", and answer a request for help all the same,
    where a reader who copies the line means something else."""
    return [option for option in options
            if not re.search(rf"(?<![\w-]){re.escape(option)}(?![\w-])", help_text)]


def relative_option(code, root):
    """Whether the code is a CMake option that names a file of the checkout by a relative path."""
    option = re.fullmatch(r"-D\w+(?::\w+)?=(\S+)", code)
    return bool(option) and not option[1].startswith(("/", "$")) and (root / option[1]).exists()


def faults(root):
    """What is wrong with each printed command of the pages under root, and how many ran."""
    said, count = [], 0
    for page in pages(root):
        name = page.relative_to(root)
        for line, code, broken in printed(page.read_text()):
            if broken:
                said.append(f"{name}:{line}: `{code}` is broken after a hyphen at the end of a "
                            "line, which a reader sees as a space: break it at a space")
            if relative_option(code, root):
                said.append(f"{name}:{line}: `{code}` names a file of the checkout by a relative "
                            "path, which an outside project's build does not find: give it whole")
            if not is_command(code, root):
                continue
            count += 1
            command, asked = as_run(code)
            try:
                ran = subprocess.run(["bash", "-c", command], cwd=root, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=120)
            except subprocess.TimeoutExpired:
                said.append(f"{name}:{line}: `{code}`, run as `{command}`, did not end")
                continue
            if ran.returncode:
                output = (ran.stderr or ran.stdout).strip()[:300]
                said.append(f"{name}:{line}: `{code}`, run as `{command}`, failed with status "
                            f"{ran.returncode}: {output}")
            elif missing := unnamed(asked, ran.stdout + ran.stderr):
                said.append(f"{name}:{line}: `{code}` gives {', '.join(missing)}, which the help "
                            f"of `{command}` does not name")
    return said, count


# Faults to plant in a copy, each with what must be said of it.
PLANTED = """
Run `./dev bogus --help`, then `tools/reports/nosuch.py --check`, with
`-DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake`, and `./dev format --quick`. Time it beside
`tools/reports/beside_numpy.py --one-
thread`.

```sh
build/bin/nosuch_program --all
```
"""
EXPECTED = ["`./dev bogus --help`", "`tools/reports/nosuch.py --check`",
            "`-DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake` names a file", "`build/bin/nosuch_program",
            "`./dev format --quick` gives --quick,",
            "`tools/reports/beside_numpy.py --one- thread` is broken after a hyphen",
            "`tools/reports/beside_numpy.py --one- thread` gives --one-,"]


def planted_found(source, work):
    """Whether each planted fault is found in a copy of the pages, beside the checkout's programs."""
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    for name in ("dev", ".ci", "tools", "build", "cmake"):
        if (source / name).exists():
            (work / name).symlink_to(source / name)
    shutil.copytree(source / "docs", work / "docs")
    (work / "README.md").write_text((source / "README.md").read_text() + PLANTED)
    said, _ = faults(work)
    missed = [fault for fault in EXPECTED if not any(fault in line for line in said)]
    for fault in missed:
        print(f"FAILED: the planted {fault} was not found", file=sys.stderr)
    return not missed


def main():
    source, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
    said, count = faults(source)
    for line in said:
        print(f"FAILED: {line}", file=sys.stderr)
    print(f"{count} printed commands ran, {len(said)} faults")
    found = planted_found(source, work)
    sys.exit(1 if said or not count or not found else 0)


if __name__ == "__main__":
    main()
