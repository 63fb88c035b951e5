"""The figures of the headers' comments and of the pages that tests read and measure the code
against, for the prose check (prose_figures.py).

A test reads such a figure through tests/support/stated_figures.h: stated_in_header("vm.h", words)
or stated_on_page("docs/statistics.md", words), by words in which {} marks a number, so that it
fails where the code no longer meets the figure or the text no longer states it in those words. A
header's figure is held on the reference page, which copies the comments, and on any other page
that gives it in the header's words; a page's figure is held on that page.
"""

import re
from pathlib import Path

import declarations
import figures
import prose_figures
import reference

ROOT = Path(__file__).resolve().parents[2]
TESTS = ROOT / "tests"
LITERALS = r'((?:"(?:[^"\\]|\\.)*"\s*)+)'
READS_A_FIGURE = re.compile(rf'stated_(in_header|on_page)\(\s*"([\w./-]+)",\s*{LITERALS}\)')
NUMBER = r"([0-9]+(?:\.[0-9]+)?)"


def header_text(header):
    """A header's comments, each with its lines joined by single spaces."""
    return " ".join(" ".join(c.text.split())
                    for c in reference.comments_of(declarations.INCLUDE / "zeb" / header))


def marked_words(words, text):
    """The words with the numbers that the text gives for their marks, those marked as held, or
    None where the text does not give them."""
    found = re.search(NUMBER.join(map(re.escape, words)), text)
    if not found:
        return None
    return words[0] + "".join(figures.held(number) + rest
                              for number, rest in zip(found.groups(), words[1:]))


def read_by_tests():
    """(where, the header or page, words split at their marks) for each figure that a test reads."""
    for path in sorted(TESTS.rglob("*.cpp")):
        for where, source, literals in READS_A_FIGURE.findall(path.read_text()):
            words = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals)).split("{}")
            yield where, source, words


def quotes(page, stated):
    """The stated words that a page gives word for word."""
    text = prose_figures.dense((ROOT / page).read_text())[0]
    return [p for p in stated if prose_figures.dense(prose_figures.unmarked(p)[0])[0] in text]


def held():
    """{page: [words]}: each figure that a test reads, marked as held, on the pages that give it."""
    with figures.marking():
        of_headers, of_pages = [], {}
        for where, source, words in read_by_tests():
            if where == "in_header":
                of_headers.append(marked_words(words, header_text(source)))
            else:
                text = " ".join((ROOT / source).read_text().split())
                of_pages.setdefault(source, []).append(marked_words(words, text))
    of_headers = [p for p in of_headers if p]
    by_page = {page: [p for p in found if p] for page, found in of_pages.items()}
    on_reference = str(reference.PAGE.relative_to(ROOT))
    for page in prose_figures.pages():
        quoted = of_headers if page == on_reference else quotes(page, of_headers)
        if quoted:
            by_page.setdefault(page, []).extend(quoted)
    return by_page
