"""A section of a page that a report tool writes from the newest record of its runs, between a first
and a last line of its own, and the check that holds the page to it."""

import sys
from pathlib import Path

import figures
import records

ROOT = Path(__file__).resolve().parents[2]


class Section:
    """The section of `page` (a path from the checkout's root) that `writer` writes from the records
    of `kind`, which `command` makes, between the lines `first` and `last`."""

    def __init__(self, page, kind, writer, command, first, last):
        self.page, self.kind, self.writer, self.command = page, kind, writer, command
        self.first, self.last = first, last

    def newest(self):
        found = records.whole(records.load(self.kind))
        if not found:
            sys.exit(f"tools/reports/records holds no run of {self.kind}: {self.command} makes one")
        return found[-1]

    def placed(self, page, text, before=None):
        """The page with the text in place of the section it has, or, where it has none, before
        the line `before`, or last."""
        text = text.rstrip("\n") + "\n"
        if self.first in page:
            start = page.index(self.first)
            end = page.index(self.last, start) + len(self.last) + 1
            return page[:start] + text + page[end:]
        if before:
            place = page.index(before)
            return page[:place] + text + "\n" + page[place:]
        return page.rstrip("\n") + "\n\n" + text

    def write_or_check(self, written, check):
        """Writes the page as `written` gives it from the page as it stands, or with `check` only
        says where they differ; the exit status."""
        page = (ROOT / self.page).read_text()
        text = written(page)
        if check:
            return 1 if figures.differs(self.page, page, text, f"the newest record of {self.kind}",
                                        self.writer) else 0
        if text != page:
            (ROOT / self.page).write_text(text)
        return 0

    def hold(self, written, falsehoods, check):
        """Writes the page from the newest record as `written(page, record)` gives it, or with
        `check` only says where they differ, and names each sentence of `falsehoods(record)`, what
        the page says and the record does not bear out; the exit status."""
        record = self.newest()
        untrue = falsehoods(record)
        for sentence in untrue:
            print(f"the newest record of {self.kind} does not bear out: {sentence}", file=sys.stderr)
        differs = self.write_or_check(lambda page: written(page, record), check)
        return 1 if differs or untrue else 0
