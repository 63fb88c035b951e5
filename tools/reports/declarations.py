#!/usr/bin/python3
"""Every export that the public headers declare, as the compiler's preprocessor expands them.

vm.h declares its functions through macros of shapes, so no pattern over its lines can find them
all; the preprocessor sees each name as the compiler does, whatever macro made it. This is the one
list of the module's functions: the tests take the vector functions from it (with --tests-list,
which the build runs), and tools/reports/reference.py writes docs/reference.md from it.

A vector function is a dispatch table zeb_arq_kernel_NAME_ttab; the table NAMEI, where there is
one, holds its strided form. Its entries are _arqNAME and _arqNAME_HA for high accuracy, and
_arqNAME_ followed by two numbers for the others, the larger for low accuracy.
"""

import argparse
import bisect
import re
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
INCLUDE = ROOT / "include"
# What ZEB_API and ZEB_CORE_API expand to: on Linux, and in a Windows build, where MinGW's
# preprocessor makes __declspec an attribute. There ZEB_CORE_API is empty outside the core, so that
# only the module's own declarations are found.
EXPORTED = re.compile(r'__attribute__\(\((?:visibility\("default"\)|dll(?:im|ex)port)\)\)'
                      r'|__declspec\(dll(?:im|ex)port\)')
MARKER = re.compile(r'^# (\d+) "([^"]*)"')


@dataclass
class Declaration:
    name: str
    text: str  # as expanded, on one line, without the export attribute or the semicolon
    header: str  # such as "vm.h"
    line: int  # of the header: where the macro that made it starts

    def parameters(self):
        """The parameter list of a function or of a table's kernels, without its parentheses."""
        tail = self.text[self.text.index(self.name) + len(self.name):]
        start = tail.find("(")
        return None if start < 0 else tail[start + 1:closing(tail, start)].strip()


@dataclass
class VectorFunction:
    name: str  # such as "dExp"
    low: str  # the suffix of low accuracy, "50"
    enhanced: str  # and of enhanced performance, "26"
    unit: Declaration  # the entry _arqNAME
    table: Declaration  # the unit form's dispatch table
    strided: Declaration = None  # the entry _arqNAMEI, if there is a strided form
    strided_table: Declaration = None
    names: list = field(default_factory=list)  # every export of both forms

    def wrapped(self):
        """Whether the kernels of the tables take other parameters than the entries."""
        return any(entry and entry.parameters() != table.parameters() for entry, table in
                   ((self.unit, self.table), (self.strided, self.strided_table)))


def closing(text, start):
    """The index of the parenthesis that closes the one at `start`."""
    depth = 0
    for at in range(start, len(text)):
        depth += {"(": 1, ")": -1}.get(text[at], 0)
        if depth == 0:
            return at
    raise ValueError(f"no closing parenthesis in {text}")


def name_of(text):
    """A declaration's name: that of a pointer to functions, or the word before the first
    parenthesis or bracket, or else the last word."""
    if pointer := re.search(r"\(\s*\*\s*const\s+(\w+)", text):
        return pointer[1]
    if called := re.search(r"(\w+)\s*[(\[]", text):
        return called[1]
    return re.findall(r"\w+", text)[-1]


def preprocessed(compiler, include, headers):
    """The preprocessor's lines of our headers, each with the header and line it came from."""
    source = "".join(f'#include "zeb/{header}"\n' for header in headers)
    output = subprocess.run([*compiler.split(), "-x", "c", "-E", "-I", str(include), "-"],
                            input=source, capture_output=True, text=True, check=True).stdout
    ours = str(Path(include) / "zeb")
    header, number = None, 0
    for line in output.splitlines():
        if marker := MARKER.match(line):
            number, path = int(marker[1]), marker[2]
            header = Path(path).name if str(Path(path).parent).endswith(ours) else None
            continue
        if header:
            yield header, number, line
        number += 1


def headers_in(include):
    return sorted(path.name for path in (Path(include) / "zeb").glob("*.h"))


def declarations(compiler="cc", include=INCLUDE):
    """Every exported declaration of the headers, in their order."""
    text, starts, places = "", [], []
    for header, number, line in preprocessed(compiler, include, headers_in(include)):
        starts.append(len(text))
        places.append((header, number))
        text += line + "\n"
    found = []
    for marker in EXPORTED.finditer(text):
        declaration = " ".join(text[marker.end():text.index(";", marker.end())].split())
        header, number = places[bisect.bisect_right(starts, marker.start()) - 1]
        found.append(Declaration(name_of(declaration), declaration, header, number))
    return found


def vector_functions(found):
    """The vector functions, in the order of vm.h."""
    # C lets a name be declared again; the first declaration stands for it.
    by_name = {}
    for declaration in found:
        by_name.setdefault(declaration.name, declaration)
    tables = [d for d in by_name.values() if re.fullmatch(r"zeb_arq_kernel_\w+_ttab", d.name)]
    table_names = {d.name for d in tables}
    functions = []
    for table in tables:
        name = table.name.removeprefix("zeb_arq_kernel_").removesuffix("_ttab")
        unit_table = f"zeb_arq_kernel_{name[:-1]}_ttab"
        if name.endswith("I") and unit_table in table_names:
            continue
        suffixes = sorted((m[1] for n in by_name if (m := re.fullmatch(f"_arq{name}_(\\d+)", n))),
                          key=int)
        if len(suffixes) != 2:
            raise ValueError(f"{name} has the entries of accuracies {suffixes}, not two")
        function = VectorFunction(name, suffixes[1], suffixes[0], by_name[f"_arq{name}"], table)
        if f"zeb_arq_kernel_{name}I_ttab" in table_names:
            function.strided = by_name[f"_arq{name}I"]
            function.strided_table = by_name[f"zeb_arq_kernel_{name}I_ttab"]
        for form in (name, name + "I") if function.strided else (name,):
            function.names += [f"_arq{form}{suffix}" for suffix in
                               ("", "_HA", "_" + function.low, "_" + function.enhanced)]
            function.names += [f"zeb_arq_kernel_{form}_ttab", f"zeb_arq_kernel_{form}_ctab"]
        missing = [n for n in function.names if n not in by_name]
        if missing:
            raise ValueError(f"{name} lacks {', '.join(missing)}")
        functions.append(function)
    return functions


TESTS_LIST_HEAD = """\
// Written by tools/reports/declarations.py from the public headers: every vector function, in the
// order of vm.h, as X(name, LA suffix, EP suffix) where it has a strided form and as
// UNIT_ONLY(name, LA suffix, EP suffix) where it has none.
"""


def tests_list(functions):
    lines = [f"{'X' if f.strided else 'UNIT_ONLY'}({f.name}, {f.low}, {f.enhanced})\n"
             for f in functions]
    return TESTS_LIST_HEAD + "".join(lines)


def add_compiler_option(parser):
    parser.add_argument("--compiler", default="cc", help="the C compiler whose preprocessor reads "
                        "the headers, with any options (cc)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_compiler_option(parser)
    parser.add_argument("--include", default=str(INCLUDE), help="the folder that holds zeb/")
    parser.add_argument("--tests-list", metavar="FILE", help="write the tests' list of vector "
                        "functions to FILE, where it differs, instead of printing every name")
    arguments = parser.parse_args()
    found = declarations(arguments.compiler, arguments.include)
    if arguments.tests_list:
        functions = vector_functions(found)
        if not functions:
            sys.exit(f"{arguments.compiler} declares no vector function in {arguments.include}: "
                     "its export attribute may be one that this does not know")
        text, path = tests_list(functions), Path(arguments.tests_list)
        if not path.exists() or path.read_text() != text:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    else:
        for declaration in found:
            print(declaration.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
