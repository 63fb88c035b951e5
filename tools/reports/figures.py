"""How the pages give figures that move between runs, and find their sentences again.

A figure is the range over the runs, "1.16 to 1.40", or one value where all the runs round to it.
A sentence of a page that holds figures is a template, its figures named in braces: the writer
finds the sentence by its words, whatever the figures and the line breaks, and puts in the figures
of the records; the check names each sentence that is missing or whose figures differ.
"""

import contextlib
import difflib
import math
import re
import sys
import textwrap


# What a writer wrote from its data is marked so in the text that it declares to the prose check
# (prose_figures.py), within `with marking():`; the pages never hold the marks.
HELD_OPEN, HELD_CLOSE = "\u27e6", "\u27e7"
_marking = False


@contextlib.contextmanager
def marking():
    """Marks what held() gives inside the block, and leaves the marking as it was after it, however
    the block ends."""
    global _marking
    before, _marking = _marking, True
    try:
        yield
    finally:
        _marking = before


def held(text):
    """The text, marked as written from data where the writer is declaring what it holds."""
    return f"{HELD_OPEN}{text}{HELD_CLOSE}" if _marking else text


# A table is a run of lines that start with a bar, its second line the row of dashes under its
# head; a line of prose that starts with a bar, as "|b| |Ln(a)|" may, is no table.
TABLE = re.compile(r"^\|.*\n\|(?:\s*:?-+:?\s*\|)+[ \t]*$(?:\n\|.*$)*", re.M)


def held_tables(text):
    """The text with each line of its tables marked whole, for a page whose tables are data."""
    return TABLE.sub(lambda rows: "\n".join(held(row) for row in rows[0].split("\n")), text)


def span(values, digits=2, scale=1):
    low, high = (f"{scale * value:.{digits}f}" for value in (min(values), max(values)))
    return held(low if low == high else f"{low} to {high}")


def inverses(ratios):
    """How many times faster, as our time over theirs, or the other way round."""
    return [1 / ratio for ratio in ratios]


def geometric_mean(values):
    values = list(values)
    return math.exp(sum(math.log(value) for value in values) / len(values))


def pattern(template):
    """A regular expression for the template's sentence, each figure a group."""
    parts = re.split(r"\{(\w+)\}", template)
    words = [r"\s+".join(map(re.escape, text.split(" "))) for text in parts[::2]]
    return re.compile(r"(.+?)".join(words).replace(r"\s+\s+", r"\s+"), re.S)


def fill(text, template, figures):
    """The text with the template's sentence given these figures, and whether it was found."""
    found = pattern(template).search(text)
    if not found:
        return text, False
    names = re.findall(r"\{(\w+)\}", template)
    pieces, end = [], found.start()
    for group, name in enumerate(names, 1):
        pieces += [text[end:found.start(group)], figures[name]]
        end = found.end(group)
    return text[:found.start()] + "".join(pieces) + text[end:], True


def differs(name, page, text, source, writer):
    """Whether the page, as it stands, differs from the text that the writer gives from its source
    ("the records"); if so, says so on the standard error, with the first lines that differ."""
    if text == page:
        return False
    print(f"{name} does not give the figures of {source}, which {writer} writes:", file=sys.stderr)
    differences = difflib.unified_diff(page.splitlines(), text.splitlines(), "page", source, n=0,
                                       lineterm="")
    print("\n".join(list(differences)[2:14]), file=sys.stderr)
    return True


def listed(words):
    """"a, b and c", or "none"."""
    words = list(words)
    return ", ".join(words[:-1]) + " and " + words[-1] if len(words) > 1 else (words or ["none"])[0]


def recorded(count):
    """"3 recorded runs on one thread", as zeb_bench times all but the lines that name threads."""
    return f"{count} recorded run" + ("s" if count > 1 else "") + " on one thread"


def runs_of(records):
    """"3 runs of `command`", naming each command once."""
    commands = listed(f"`{command}`" for command in dict.fromkeys(r["command"] for r in records))
    return f"{len(records)} run{'s' if len(records) > 1 else ''} of {commands}"


def filled(text, width, indent="", first_indent=None):
    """The text's words in lines of at most the width, each line after the first led by the indent
    and the first by first_indent, if given. Lines break only at spaces, since Markdown reads a line
    end as a space: a word broken after its hyphen, such as a command's option, would read with a
    space inside it. A word longer than the width stands alone on its line."""
    return textwrap.fill(" ".join(text.split()), width, break_on_hyphens=False,
                         break_long_words=False, subsequent_indent=indent,
                         initial_indent=indent if first_indent is None else first_indent)


def wrapped(page, width=105):
    """The page with each paragraph of text filled to the width; headings, tables, pictures and
    lists stay as they are."""
    return "\n\n".join(paragraph if paragraph[:1] in ("#", "|", "!", "-", "") else
                        filled(paragraph, width) for paragraph in page.split("\n\n"))


# A figure's words, "1.16" or "1.16 to 1.40", and the words after the number of runs that a page
# names, which more runs change though no figure moves.
FIGURE_WORD = re.compile(r"[(|]?[0-9][0-9.,]*%?[),;:]?")
COUNTED = {"run", "runs", "recorded"}


def tables_by_place(text):
    """Each table of the text by its place: the last heading above it, and how many tables lie
    between that heading and it."""
    tables, under = {}, {}
    for table in TABLE.finditer(text):
        heading = (re.findall(r"^#.*$", text[:table.start()], re.M) or [""])[-1]
        under[heading] = under.get(heading, -1) + 1
        tables[heading, under[heading]] = table
    return tables


def named_rows(table):
    """The rows of a table under its head, each by what it is of, its first cell, and how many rows
    of that name come before it."""
    rows, seen = [], {}
    for row in table.split("\n")[2:]:
        name = row.split("|")[1].strip()
        seen[name] = seen.get(name, -1) + 1
        rows.append(((name, seen[name]), row))
    return rows


def in_published_order(published, rewritten):
    """The rewritten page with the rows of each of its tables in the order of the same rows in the
    published page's table in that place, any others after them: a table sorted by its figures may
    put a row elsewhere, and the row is still the same one."""
    order_of = {place: {name: at for at, (name, _) in enumerate(named_rows(table[0]))}
                for place, table in tables_by_place(published).items()}
    pieces, end = [], 0
    for place, table in tables_by_place(rewritten).items():
        if place not in order_of:
            continue
        order = order_of[place]
        rows = sorted(named_rows(table[0]), key=lambda row: order.get(row[0], len(order)))
        pieces += [rewritten[end:table.start()], "\n".join(table[0].split("\n")[:2] +
                                                            [row for _, row in rows])]
        end = table.end()
    return "".join(pieces) + rewritten[end:]


def moved_figures(page, published, rewritten):
    """"page:line: before -> after" for each figure of the published page that the rewritten one
    gives otherwise, a table's row beside the row of the same name; counts of runs and the commands
    that they name are not figures."""
    rewritten = in_published_order(published, rewritten)
    old, new = (list(re.finditer(r"\S+", text)) for text in (published, rewritten))
    words = difflib.SequenceMatcher(None, matched_as(published, old), matched_as(rewritten, new),
                                    autojunk=False)
    moved = []
    for tag, i1, i2, j1, j2 in words.get_opcodes():
        changed = [w[0] for w in old[i1:i2] + new[j1:j2]]
        if tag == "equal" or not any(FIGURE_WORD.fullmatch(word) for word in changed) or \
                any(w[0] in COUNTED for w in old[i2:i2 + 1] + new[j2:j2 + 1]):
            continue
        if i1 == i2 or j1 == j2:  # words added to a figure, or taken from it: show it whole
            i1, i2, j1, j2 = max(i1 - 1, 0), i2 + 1, max(j1 - 1, 0), j2 + 1
        (i1, i2), (j1, j2) = figure_around(old, i1, i2), figure_around(new, j1, j2)
        at = old[min(i1, len(old) - 1)].start()
        line = published.count("\n", 0, at) + 1
        text = published[published.rfind("\n", 0, at) + 1:].split("\n", 1)[0]
        row = f"{text.split('|')[1].strip()}: " if text.startswith("|") else ""
        context = " ".join(w[0] for w in old[max(i1 - 4, 0):i1])
        moved.append(f"{page}:{line}: {row}...{context} {phrase(old[i1:i2])} -> "
                     f"{phrase(new[j1:j2])}")
    return moved


def matched_as(text, words):
    """What the comparison of two pages matches of each of the text's words: in a table, the word
    with the table's place, its row's name and its column, so that a figure is set beside the one
    in its own cell alone, and not beside an equal figure of the next cell."""
    rows = {}
    for place, table in tables_by_place(text).items():
        for line in re.finditer(r"^.*$", table[0], re.M):
            rows[table.start() + line.start()] = (place, line[0].split("|")[1].strip())
    keys = []
    for word in words:
        start = text.rfind("\n", 0, word.start()) + 1
        keys.append((*rows[start], text.count("|", start, word.start()), word[0])
                    if start in rows else word[0])
    return keys


def figure_around(words, start, end):
    """The words from start to end, widened to the whole of each range "a to b" that they touch."""
    end = min(end, len(words))
    if start >= 2 and words[start - 1][0] == "to":
        start -= 2
    elif start >= 1 and start < len(words) and words[start][0] == "to":
        start -= 1
    if end < len(words) and words[end][0] == "to":
        end += 2
    elif end >= 1 and words[end - 1][0] == "to":
        end += 1
    return start, min(end, len(words))


def phrase(words):
    return " ".join(w[0] for w in words).strip("|, ") or "nothing"


def print_moved(record, moved):
    """Prints the figures of the pages, "page:line: before -> after", that the recorded run puts
    outside their published ranges, or that it puts none there."""
    run = "this run of the whole list" if record["only"] is None else \
        f"this run of {record['only']} alone, which moves no page,"
    if moved:
        print(f"Figures that {run} puts outside their published ranges:", *moved, sep="\n")
    else:
        print(f"No figure that {run} gives lies outside its published range.")
