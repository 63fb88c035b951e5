#!/usr/bin/python3
"""Writes docs/reference.md, every exported function, from the headers and the accuracy page.

The functions are those that tools/reports/declarations.py finds in the public headers, in their
order, each group under the comment that the header gives it and each header's sections under their
titles. A vector function takes a row: its entries, its arguments, those of its strided form, and
the errors of each accuracy that docs/accuracy.md gives. Every other declaration stands as the
preprocessor expands it.

A figure of a header's comments on the page is held where a test reads it from the header
(tests/support/stated_figures.h) and measures the code against it; stated.py declares those words
to the prose check.

It writes the README's count of the vector functions too. With --check it writes nothing, and fails
where the page or the count differs from what it would write, or where the names that the page
gives differ from those that the libraries export (each vector row standing for its forms' aliases
_HA and dispatch tables too), naming each. `./dev sweep` writes the page after the accuracy page.
"""

import argparse
import difflib
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import accuracy
import declarations

ROOT = Path(__file__).resolve().parents[2]
PAGE = ROOT / "docs/reference.md"
README = ROOT / "README.md"
# The README's count of the vector functions, one for each type letter.
COUNTED = re.compile(r"(\| Vector mathematics \| )(\d+)( functions of real and complex arrays)")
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
the comments that the headers give them. `tools/reports/reference.py` writes this page from the
headers, as the compiler's preprocessor expands their declarations, and from the figures of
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


def comments_of(path):
    """The comments that start their lines, with their first and last lines: those inside a type
    are indented."""
    source = path.read_text()
    found = []
    for match in re.finditer(r"/\*(.*?)\*/", source, re.S):
        start = source.count("\n", 0, match.start()) + 1
        line_start = source.rfind("\n", 0, match.start()) + 1
        if line_start != match.start():
            continue
        lines = [re.sub(r"^ ?\* ?", "", line) for line in match[1].split("\n")]
        text = "\n".join(lines).strip()
        found.append(Comment(start, start + match[1].count("\n"), text))
    return found


def lines_of_types(path):
    """The lines that start a type's declaration, whose comments are not a function's. Constants
    are the functions' own."""
    return {number for number, line in enumerate(path.read_text().splitlines(), 1)
            if re.match(r"(typedef|struct)\b", line)}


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
    lines = textwrap.wrap(text, WIDTH, break_on_hyphens=False, break_long_words=False)
    start = re.compile(r"^([-+*](?= )|#+(?= )|>|\d+[.)](?= ))")
    return "".join(start.sub(r"\\\1", line) + "\n" for line in lines) + "\n"


def groups(found, header):
    """The header's declarations in groups that share a comment, each with the section that it
    opens, if any: (title, intro, comment, declarations). A declaration without a comment of its
    own goes on the group before it, unless a type stands between them. A comment above a type is
    the type's, unless the type runs straight into the declaration, as a callback's does."""
    path = declarations.INCLUDE / "zeb" / header
    comments, types = comments_of(path), lines_of_types(path)
    blank = {n for n, line in enumerate(path.read_text().splitlines(), 1) if not line.strip()}

    def kept_apart(comment, line):
        return any(comment.end < t < line and any(t < b < line for b in blank) for t in types)

    result, previous = [], 0
    for declaration in [d for d in found if d.header == header]:
        line = declaration.line
        if result and not any(previous < c.start < line for c in comments) and not any(
                previous < t < line for t in types):
            result[-1][3].append(declaration)
            previous = line
            continue
        between = [c for c in comments if previous < c.start and c.end < line]
        title = next((c for c in reversed(between) if c.title), None)
        own = [c for c in between if not c.title and not kept_apart(c, line)]
        comment = own[-1].body if own and (not title or own[-1].start > title.start) else None
        result.append((title.title if title else None, title.body if title else None, comment,
                       [declaration]))
        previous = line
    return result


def code(text):
    """A declaration as C, broken after commas to fit the page."""
    pieces = (re.sub(r"(\w) \(", r"\1(", text) + ";").split(", ")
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


def page(found):
    vector = {f.unit.name: f for f in declarations.vector_functions(found)}
    # The names that a vector row stands for, which no other part of the page shows.
    covered = {name for f in vector.values() for name in f.names}
    rows = accuracy.rows_of_page()
    text = HEAD
    for header, title in HEADERS.items():
        text += f"## {title}: `zeb/{header}`\n\n" + prose(header_comment(header))
        if header == "vm.h":
            text += VM_INTRO
        for section, intro, comment, group in groups(found, header):
            if section:
                text += f"### {section}\n\n" + prose(intro)
            if comment:
                text += prose(comment)
            functions = [vector[d.name] for d in group if d.name in vector]
            others = [d for d in group if d.name not in covered]
            if functions:
                text += vector_rows(functions, rows)
            if others:
                text += "```c\n" + "\n".join(code(d.text) for d in others) + "\n```\n\n"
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
        for statement in block.replace("\n", " ").split(";"):
            if statement.strip():
                names.add(declarations.name_of(statement))
    return names


def exported(libraries):
    output = subprocess.run(["nm", "--dynamic", "--defined-only", "--format=just-symbols",
                             *libraries], capture_output=True, text=True, check=True).stdout
    return {line for line in output.splitlines() if line and ":" not in line}


def counted(found):
    """The README with its count of the vector functions."""
    count = len(declarations.vector_functions(found))
    return COUNTED.sub(lambda m: f"{m[1]}{count}{m[3]}", README.read_text())


def check(page_path, written, libraries, readme):
    complaints = []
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

    figures.marking = True
    try:
        return {"docs/reference.md": [figures.held_tables(page(declarations.declarations()))]}
    finally:
        figures.marking = False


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
    complaints = check(path, written, arguments.libraries, readme)
    for complaint in complaints:
        print(complaint, file=sys.stderr)
    if complaints:
        print(f"The reference disagrees in {len(complaints)} places; tools/reports/reference.py "
              "writes the page and the README's count anew", file=sys.stderr)
    return 1 if complaints else 0


if __name__ == "__main__":
    sys.exit(main())
