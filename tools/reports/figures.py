"""How the pages give figures that move between runs, and find their sentences again.

A figure is the range over the runs, "1.16 to 1.40", or one value where all the runs round to it.
A sentence of a page that holds figures is a template, its figures named in braces: the writer
finds the sentence by its words, whatever the figures and the line breaks, and puts in the figures
of the records; the check names each sentence that is missing or whose figures differ.
"""

import math
import re
import textwrap


def span(values, digits=2, scale=1):
    low, high = (f"{scale * value:.{digits}f}" for value in (min(values), max(values)))
    return low if low == high else f"{low} to {high}"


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


def listed(words):
    """"a, b and c"."""
    words = list(words)
    return ", ".join(words[:-1]) + " and " + words[-1] if len(words) > 1 else words[0]


def recorded(count):
    """"3 recorded runs on one thread", as zeb_bench times all but the lines that name threads."""
    return f"{count} recorded run" + ("s" if count > 1 else "") + " on one thread"


def runs_of(records):
    """"3 runs of `command`", naming each command once."""
    commands = listed(f"`{command}`" for command in dict.fromkeys(r["command"] for r in records))
    return f"{len(records)} run{'s' if len(records) > 1 else ''} of {commands}"


def wrapped(page, width=105):
    """The page with each paragraph of text filled to the width; headings, tables, pictures and
    lists stay as they are."""
    return "\n\n".join(paragraph if paragraph[:1] in ("#", "|", "!", "-", "") else
                        textwrap.fill(" ".join(paragraph.split()), width)
                        for paragraph in page.split("\n\n"))
