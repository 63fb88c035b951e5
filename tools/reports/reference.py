#!/usr/bin/python3
"""Writes docs/reference.md, every exported function, from the headers and the accuracy page.

The functions are those that tools/reports/declarations.py finds in the public headers, in their
order. Between them stands all else that a header gives: each comment, as prose, and under the
title of its section; each type and constant, as it is written; each macro of parameters, by its
name and parameters. A vector function takes a row: its entries, its arguments, those of its
strided form, and the errors of each accuracy that docs/accuracy.md gives. Every other declaration
stands as the preprocessor expands it. tests/exports/carried.py holds the page to every comment
and constant of the headers, read on its own.

A figure of a header's comments on the page is held where a test reads it from the header
(tests/support/stated_figures.h) and measures the code against it; stated.py declares those words
to the prose check.

It writes the README's count of the vector functions too. With --check it writes nothing, and fails
where the page or the count differs from what it would write, or where the names that the page
gives differ from those that the libraries export (each vector row standing for its forms' aliases
_HA and dispatch tables too), naming each; and where the table of families of docs/vector.md, its
real rows and its complex one, leaves out a vector function that the headers declare of that kind,
or names one that they do not. `./dev sweep` writes the page after the accuracy page.
"""

import argparse
import difflib
import re
import subprocess
import sys
import textwrap
from dataclasses import dataclass
from pathlib import Path

import accuracy
import declarations
from figures import filled

ROOT = Path(__file__).resolve().parents[2]
PAGE = ROOT / "docs/reference.md"
README = ROOT / "README.md"
# The README's count of the vector functions, one for each type letter.
COUNTED = re.compile(r"(\| Vector mathematics \| )(\d+)( functions of real and complex arrays)")
# The page whose table of families names every vector function, the complex ones in its row of this
# family and the real ones in the others.
FAMILIES = ROOT / "docs/vector.md"
FAMILIES_HEAD = "| Family | Functions |\n|---|---|\n"
COMPLEX_FAMILY = "complex"
# The headers in the order of the page, each with its title.
HEADERS = {
    "vm.h": "Vector mathematics",
    "rng.h": "Random numbers",
    "stats.h": "Summary statistics",
    "fit.h": "Data fitting",
    "numeric.h": "Numerical routines that random numbers and statistics share",
    "core.h": "The stand-in core",
}
# Where the accuracy page has a function's figures: its table and the columns of the type.
FIGURES = {"s": ("Real functions", 0), "d": ("Real functions", 4),
           "c": ("Complex functions", 0), "z": ("Complex functions", 4)}
WIDTH = 100

HEAD = """# Reference

Every function that the module and the stand-in core export, in the order of their headers, with
every comment, type and constant of the headers. `tools/reports/reference.py` writes this page from
the headers, as the compiler's preprocessor expands their declarations, and from the figures of
[accuracy.md](accuracy.md); its `--check`, which the tests run, holds the page to both and to the
names that the built libraries export.

"""

VM_INTRO = """Each row is a function and its strided form. A form has four entries: the one named first
in its cell and its alias with `_HA` after the name, for high accuracy, and the two after it, for
low accuracy and for enhanced performance; and two dispatch tables, `zeb_arq_kernel_dExp_ttab` and
`zeb_arq_kernel_dExp_ctab` for `_arqdExp`. The arguments are those of the entries; the strided form
takes an increment after each array. HA, LA and EP are the largest errors that
[accuracy.md](accuracy.md) gives, in ulps or as correct bits; a function with none there has no
figures here.

"""


class Comment:
    def __init__(self, start, end, text):
        self.start, self.end, self.text = start, end, text
        title = re.match(r"(====|----) (.*?) \1\s*", text, re.S)
        self.title = " ".join(title[2].split()) if title else None
        self.body = text[title.end():] if title else text


def comment_text(source):
    """A comment's words, without its marks and the stars that begin its lines."""
    lines = [re.sub(r"^ ?\* ?", "", line) for line in source.removeprefix("/*").removesuffix(
        "*/").split("\n")]
    return "\n".join(lines).strip()


def comments_of(path):
    """The comments that start their lines, with their first and last lines: those inside a type
    are indented."""
    return [piece.comment for piece in pieces_of(path) if piece.comment]


@dataclass
class Piece:
    """What a header gives, by its first and last lines: a comment that starts its line, a type or
    constants as they are written, a macro of parameters by its name and parameters alone, or an
    exported declaration, which a macro may have made."""
    start: int
    end: int
    code: str = None
    comment: Comment = None
    declaration: declarations.Declaration = None


def pieces_of(path):
    lines = path.read_text().split("\n")
    found, at = [], 0
    while at < len(lines):
        line, end = lines[at], at
        if line.startswith("/*"):
            while "*/" not in lines[end]:
                end += 1
            text = comment_text("\n".join(lines[at:end + 1]))
            found.append(Piece(at + 1, end + 1, comment=Comment(at + 1, end + 1, text)))
        elif line.startswith("#"):
            while lines[end].endswith("\\"):
                end += 1
            if macro := re.match(r"#define (\w+\([^)]*\))", line):
                found.append(Piece(at + 1, end + 1, f"#define {macro[1]}"))
            elif re.match(r"#define \w+ ", line):
                found.append(Piece(at + 1, end + 1, line))
        elif re.match(r"(typedef|enum|struct)\b", line):
            while not defined("\n".join(lines[at:end + 1])):
                end += 1
            found.append(Piece(at + 1, end + 1, "\n".join(lines[at:end + 1])))
        at = end + 1
    return found


def defined(text):
    """Whether a type's or constants' definition is complete: its braces closed by a semicolon."""
    text = re.sub(r"/\*.*?(\*/|$)", "", text, flags=re.S).rstrip()
    return text.count("{") == text.count("}") and text.endswith(";")


def prose(text):
    """A comment as paragraphs of markdown, lines indented by more than a space kept as they are."""
    blocks, paragraph, fixed = [], [], []
    for line in text.split("\n") + [""]:
        if line.startswith("  ") and line.strip():
            if paragraph:
                blocks.append(" ".join(paragraph))
                paragraph = []
            fixed.append(line)
            continue
        if fixed:
            blocks.append("```\n" + "\n".join(textwrap.dedent("\n".join(fixed)).split("\n")) + "\n```")
            fixed = []
        if line.strip():
            paragraph.append(line.strip())
        elif paragraph:
            blocks.append(" ".join(paragraph))
            paragraph = []
    return "".join(b + "\n\n" if b.startswith("```") else paragraph_of(b) for b in blocks)


def paragraph_of(text):
    """Wrapped, with a mark at the start of a line that would begin a list, a heading or a quote
    escaped."""
    lines = filled(text, WIDTH).split("\n")
    start = re.compile(r"^([-+*](?= )|#+(?= )|>|\d+[.)](?= ))")
    return "".join(start.sub(r"\\\1", line) + "\n" for line in lines) + "\n"


def in_order(found, header):
    """The header's pieces, its declarations among them, in the order of its lines."""
    declared = [Piece(d.line, d.line, declaration=d) for d in found if d.header == header]
    return sorted(pieces_of(declarations.INCLUDE / "zeb" / header) + declared,
                  key=lambda piece: (piece.start, piece.declaration is not None))


def code(text):
    """A declaration as C, broken after commas to fit the page."""
    pieces = (re.sub(r"(\w) \(|\( ", lambda m: (m[1] or "") + "(", text) + ";").split(", ")
    lines = [pieces[0]]
    for piece in pieces[1:]:
        if len(lines[-1]) + 2 + len(piece) <= WIDTH:
            lines[-1] += ", " + piece
        else:
            lines[-1] += ","
            lines.append("    " + piece)
    return "\n".join(lines)


def figures_of(function, rows):
    title, column = FIGURES[function.name[0]]
    cells = rows.get((title, function.name[1:]))
    return cells[column:column + 3] if cells else ["", "", ""]


def entries(function, form):
    names = (f"_arq{form}", f"_arq{form}_{function.low}", f"_arq{form}_{function.enhanced}")
    return " ".join(f"`{name}`" for name in names)


def arguments(entry, table):
    """An entry's parameters, and those of its table's kernels where they differ."""
    text = f"`{entry.parameters()}`"
    if table.parameters() != entry.parameters():
        text += f"; the kernels of its table take `{table.parameters()}`"
    return text


def vector_rows(functions, rows):
    lines = ["| Function | Arguments | Strided form | HA | LA | EP |", "|---|---|---|---|---|---|"]
    for f in functions:
        strided = (f"{entries(f, f.name + 'I')}: {arguments(f.strided, f.strided_table)}"
                   if f.strided else "none")
        ha, la, ep = figures_of(f, rows)
        lines.append(f"| {entries(f, f.name)} | {arguments(f.unit, f.table)} | {strided} | {ha} "
                     f"| {la} | {ep} |")
    return "\n".join(lines) + "\n\n"


def header_comment(header):
    comments = comments_of(declarations.INCLUDE / "zeb" / header)
    return comments[0].text if comments and comments[0].start == 1 else ""


def header_text(found, header, vector, rows):
    """A header's comments as prose, its sections under their titles, and between them its types,
    constants and macros as C, its vector functions in rows and its other declarations as C."""
    source = (declarations.INCLUDE / "zeb" / header).read_text().split("\n")
    # The names that a vector row stands for, which no other part of the page shows.
    covered = {name for f in vector.values() for name in f.names}
    text, block, functions, previous = "", [], [], 0

    def written_block():
        nonlocal block, functions
        written = vector_rows(functions, rows) if functions else ""
        written += "```c\n" + "\n".join(block) + "\n```\n\n" if block else ""
        block, functions = [], []
        return written

    for piece in in_order(found, header):
        declared = piece.declaration
        if piece.comment:
            # The header's own comment stands under its title.
            if piece.start > 1:
                title = piece.comment.title
                text += written_block() + (f"### {title}\n\n" if title else "")
                text += prose(piece.comment.body)
        elif declared and declared.name in vector:
            text += written_block() if block else ""
            functions.append(vector[declared.name])
        elif not declared or declared.name not in covered:
            text += written_block() if functions else ""
            if block and not all(line.strip() for line in source[previous:piece.start - 1]):
                block.append("")
            block.append(code(declared.text) if declared else piece.code)
        previous = piece.end
    return text + written_block()


def page(found):
    vector = {f.unit.name: f for f in declarations.vector_functions(found)}
    rows = accuracy.rows_of_page()
    text = HEAD
    for header, title in HEADERS.items():
        text += f"## {title}: `zeb/{header}`\n\n" + prose(header_comment(header))
        if header == "vm.h":
            text += VM_INTRO
        text += header_text(found, header, vector, rows)
    return text.rstrip("\n") + "\n"


def names_on(text):
    """The exports that a page gives: the names of its declarations, and for each vector row
    those of its forms."""
    names = set()
    for line in text.splitlines():
        if line.startswith("| `_arq"):
            cells = line.split(" | ")
            for cell in cells[:3]:
                forms = re.findall(r"`(_arq\w+?)`", cell)
                if len(forms) < 3:
                    continue
                form = forms[0].removeprefix("_arq")
                names.update(forms + [f"_arq{form}_HA", f"zeb_arq_kernel_{form}_ttab",
                                      f"zeb_arq_kernel_{form}_ctab"])
    for block in re.findall(r"```c\n(.*?)```", text, re.S):
        for statement in declared_in(block):
            names.add(declarations.name_of(statement))
    return names


def declared_in(block):
    """The declarations of a block of C, without its types, constants and macros."""
    code = re.sub(r"^#.*$", "", re.sub(r"/\*.*?\*/", "", block, flags=re.S), flags=re.M)
    while (bodies := re.sub(r"\{[^{}]*\}", "", code)) != code:
        code = bodies
    statements = (" ".join(statement.split()) for statement in code.split(";"))
    return [s for s in statements if s and not re.match(r"(typedef|enum|struct)\b", s)]


def exported(libraries):
    output = subprocess.run(["nm", "--dynamic", "--defined-only", "--format=just-symbols",
                             *libraries], capture_output=True, text=True, check=True).stdout
    return {line for line in output.splitlines() if line and ":" not in line}


def counted(found):
    """The README with its count of the vector functions."""
    count = len(declarations.vector_functions(found))
    return COUNTED.sub(lambda m: f"{m[1]}{count}{m[3]}", README.read_text())


def unlisted_in_families(found):
    """Each vector function that the headers declare and the table of families leaves out, and each
    name in the table that the headers do not declare, of its kind."""
    text = FAMILIES.read_text()
    table = text[text.index(FAMILIES_HEAD):].split("\n\n")[0]
    rows = re.findall(r"^\| ([^|]+) \| ([^|]+) \|$", table, re.M)[1:]
    listed = {False: set(), True: set()}
    for family, functions in rows:
        listed[family == COMPLEX_FAMILY] |= set(re.findall(r"\b[A-Z][A-Za-z0-9]*\b", functions))
    declared = {False: {}, True: {}}
    for function in declarations.vector_functions(found):
        declared[function.name[0] in "cz"].setdefault(function.name[1:], []).append(function.name)
    page, complaints = FAMILIES.relative_to(ROOT), []
    for is_complex, kind in ((False, "real"), (True, "complex")):
        complaints += [f"{page}: {' and '.join(names)} {'is' if len(names) == 1 else 'are'} "
                       f"declared in include/zeb, and no {kind} row of the table of families names "
                       f"{name}: add it to its family's row" for name, names in sorted(declared[is_complex].items())
                       if name not in listed[is_complex]]
        complaints += [f"{page}: the table of families names {name} among the {kind} functions, "
                       f"which include/zeb does not declare"
                       for name in sorted(listed[is_complex] - set(declared[is_complex]))]
    return complaints


def check(page_path, written, libraries, readme, found):
    complaints = unlisted_in_families(found)
    if not COUNTED.search(readme):
        complaints.append(f"{README}: no count of the vector functions")
    elif readme != README.read_text():
        complaints.append(f"{README}: the count of the vector functions is not "
                          f"{COUNTED.search(readme)[2]}")
    standing = page_path.read_text() if page_path.exists() else ""
    if standing != written:
        diff = difflib.unified_diff(standing.splitlines(), written.splitlines(), str(page_path),
                                    "as the headers and the accuracy page give it", lineterm="", n=0)
        complaints.append("\n".join(list(diff)[:40]))
    if libraries:
        on_page, out = names_on(standing), exported(libraries)
        complaints += [f"{page_path}: {name} is exported, and not on the page"
                       for name in sorted(out - on_page)]
        complaints += [f"{page_path}: {name} is on the page, and not exported"
                       for name in sorted(on_page - out)]
    return complaints


def held():
    """For the prose check (prose_figures.py): the page as written, its tables marked whole, whose
    errors are the accuracy page's, to which --check holds them. The figures of the headers'
    comments that tests read are stated.py's."""
    import figures

    with figures.marking():
        return {"docs/reference.md": [figures.held_tables(page(declarations.declarations()))]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="write nothing; fail where the page "
                        "differs from the headers, the accuracy page or the libraries' exports")
    parser.add_argument("--page", default=str(PAGE), help="the page to write or check")
    declarations.add_compiler_option(parser)
    parser.add_argument("libraries", nargs="*", help="with --check, the module and the core, whose "
                        "exports the page must name")
    arguments = parser.parse_args()
    found = declarations.declarations(arguments.compiler)
    written, readme, path = page(found), counted(found), Path(arguments.page)
    if not arguments.check:
        path.write_text(written)
        README.write_text(readme)
        return 0
    complaints = check(path, written, arguments.libraries, readme, found)
    for complaint in complaints:
        print(complaint, file=sys.stderr)
    if complaints:
        print(f"The reference disagrees in {len(complaints)} places; tools/reports/reference.py "
              "writes the page and the README's count anew", file=sys.stderr)
    return 1 if complaints else 0


if __name__ == "__main__":
    sys.exit(main())
