"""Holds every figure with a unit in the README and in docs/ to what wrote it, and names the page and
line of each that nothing holds.

A figure here is a number, or a list or range of numbers, followed by a unit: ns, µs, ms, seconds,
minutes, times, ulp, %, bits, bytes, digits and the like ("2.6 ms", "1.16 to 1.74 times", "64-bit"),
with at most one word between them ("21 good bits"); a number may be spelled out ("four times").
Text in fences of code is left to the tests that build and run it. Each other figure must be one of
these:
- one that a report tool wrote from records, sweeps or tests, and that the tool's own check holds
  to them. Each module of tools/reports named in WRITERS has a function `held()` that gives, for
  each page that it writes, the text that it writes there, each figure that it wrote from its data
  between the marks of figures.held. That text is found on the page, whatever its line breaks, and
  the figures marked in it are held there;
- a constant of the module, or of the way it was measured, which CONSTANTS names with what it is:
  anywhere, or, where a figure means that only in some words, in those words, the figure in braces
  ("within {1 ulp} for every real function").
A figure that a test reads from a header's comments or from a page, and measures the code against,
is held where tools/reports/stated.py says: the reference page copies the headers' comments.

A new writer adds its module to WRITERS; a page whose figures come from elsewhere is not held. A
writer whose records may lack what its pieces need, so that its figures on the pages fall unheld,
has a function `lacking()` that names what is missing: the check says so last, after the figures.
"""

import bisect
import importlib
import re
import sys
from pathlib import Path

from figures import HELD_CLOSE, HELD_OPEN

ROOT = Path(__file__).resolve().parents[2]
WRITERS = ["performance", "accuracy", "reference", "old_commits", "stated", "moved_data",
           "rounding", "large_samples"]

DIGITS = r"(?<![\w.^])(?:(?:\d+\^\d+\s*[-+]\s*)?\d(?:[\d,]*\d)?(?:\.\d+)?(?:e[+-]?\d+)?(?:\^-?\d+|[⁰¹²³⁴⁵⁶⁷⁸⁹⁻]+)?)(?![\w])"
SPELLED = (r"(?<![\w-])(?i:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|twenty|"
           r"hundred|thousand|half)(?![\w-])")
NUMBER = rf"(?:{DIGITS}|{SPELLED})"
# A range or list ends in the unit: "1.16 to 1.74 times", "0.97 (float) and 1.12 (double) times".
PRECISION = r"(?:\s+\((?:float|double)\))"
JOIN = rf"(?:\s*(?:\bto\b|–)\s*|{PRECISION}?\s+(?:and|or)\s+)"
UNIT = (r"(?:ns|µs|us|ms|s|seconds|core-seconds|core-minutes|minutes?|hours?|times|ulps?|%|"
        r"bits?|bytes?|[KMG]i?B|digits?|cycles?|[GM]Hz)")
# Between the numbers and the unit, a hyphen or a space, or one word: "64-bit", "21 good bits". A
# unit that a hyphen joins to a word is none: "two byte-identical copies".
BETWEEN = r"(?:\s+[A-Za-z]+\s+|\s*-?\s*)"
FIGURE = re.compile(rf"{NUMBER}(?:{JOIN}{NUMBER})*{PRECISION}?{BETWEEN}{UNIT}(?![\w]|-\w)")
ONE_NUMBER = re.compile(NUMBER)
# The user's pages, and in docs/developers/ the developers' own record of their measurements.
PAGES = ["README.md", "docs/*.md", "docs/developers/*.md"]

# Figures that are constants, of the module or of how it is measured, and what each is: as each
# stands on any page, or, with the figure in braces, only in the words around it, where a figure
# means that constant in those words alone.
CONSTANTS = {
    "within {1 ulp} for every real function": "the bound that high accuracy keeps to",
    "under {one ulp}": "the bound that high accuracy keeps to",
    "under {1 ulp}": "the bound that high accuracy keeps to",
    "Under {1 ulp}": "the bound that high accuracy keeps to",
    "those that this processor has, of {1 ulp} where it has a choice": "the bound of the SLEEF forms "
    "that zeb_bench calls",
    "half an ulp": "the most that a result rounded to nearest is off",
    "EP keeps {half the bits}": "what enhanced performance keeps, by the accuracies' names",
    "enhanced performance | {half the bits}": "what enhanced performance keeps, by the accuracies' "
    "names",
    "keeps fewer than {half the bits}": "what enhanced performance keeps, by the accuracies' names",
    "forms that take {two or four times} as many numbers a register": "the lanes of SLEEF's AVX2 and "
    "AVX-512 forms beside those of SSSE3",
    "its AVX-512 forms {four times} as many": "the lanes of SLEEF's AVX-512 forms beside those of "
    "SSSE3",
    "is cut off after {five minutes}": "the timeout that ./dev windows gives ctest, 300 seconds",
    "by the leading {six bits} of the fraction rounded": "the bits that pick one of the 65 rows of the "
    "float logarithms of low accuracy",
    "cut to {three times} the smaller of": "the limit of Hyman's filter",
    "the special lanes of a pass are {one bit} each": "a lane's place in the mask of special lanes",
    "4 ulp": "the bound that low accuracy keeps to",
    "2^23 ulp": "the largest error of a finite float result, beside an infinite one",
    "4.98 and 5.71 ulps": "the bounds in closed form of the products by which Powx takes 8 and 9",
    "80-bit": "the x87 unit's extended format",
    "64-bit": "a word of 64 bits",
    "128-bit": "SFMT19937's elements",
    "26-bit": "the heads into which Pow's kernels split y and log2 x",
    "11-bit": "the precision of the processor's estimate of a float reciprocal",
    "20-byte": "the header of the stream images of versions 0 and 1",
    "64 bits": "a width of integers and outputs",
    "32 bits": "a width of integers and outputs",
    "16 bits": "fields of the stream image's header",
    "16 bytes": "a key of the AES generator",
    "64 bytes": "a line of the processor's cache",
    "2 MB": "the coefficients of a cubic spline of 65,536 points, four doubles each",
    "4 MiB": "the stand-in core's huge blocks",
    "256 MiB": "the most that the stand-in core grants in the limit tests",
    "2³² times": "a power of two of the formats",
    "2²⁴ times": "a power of two of the formats",
    "2^24 times": "a power of two of the formats",
    "5%": "the default significance of the outlier detection, 0.05",
    "3%": "where the sweep takes the bases near 1 of the powers",
    "0.1%": "where the sweep takes the bases nearest 1 of the powers",
    "64 times": "the most that a piece of the sweep draws again",
    "2^-4 to 2^4 times": "where the sweep cuts the results of complex Mul and MulByConj",
    "2^-4 to 4 times": "where the sweep cuts the results of complex Mul and MulByConj",
    "4 ms": "the least time of each short run of zeb_bench, its kSecondsEach",
    "50 ms": "beside which tools/reports/beside_numpy.py keeps the best of two runs",
    "0.506 ulp": "the bound that SLEEF's documentation gives its sinpi and cospi",
    "1.75 times": "the logarithm of 10,000,000 over that of 10,000",
    "80 bits": "the x87 unit's extended format",
    "32-bit": "a word of 32 bits",
    "2^32 times": "a power of two of the formats",
    "2^31 - 1 bytes": "the largest size that a stream's image may take",
    "127 times": "the additions that a sliding window of 128 makes",
    "95 %": "the confidence with which zeb_bench's rounds know a median, 1.96 standard deviations",
    "the {two low bits} of `flags`": "FIT_INT64 and FIT_NARROW_CELLS, which choose the width of a "
    "named search's cells",
    "a block of {256 KiB}": "the bytes of a block of the basic estimates' products, kBlockBytes",
    "at most {three times} the memory of the data": "the robust start's three rows of n values "
    "for each of at most p threads",
    "come to more than {16 times} a variance after it": "the cancelling of a group's sums beyond "
    "which the pooled covariance sums the group again by the running form, kMostCancellingOfSums",
}

def pages():
    """The pages that the check reads, by their paths from the root."""
    return [str(path.relative_to(ROOT)) for pattern in PAGES for path in sorted(ROOT.glob(pattern))]


def outside_code(text):
    """The text with every fenced block of code blanked, so that places keep their lines."""
    return re.sub(r"^```.*?^```", lambda block: re.sub(r"[^\n]", " ", block[0]), text,
                  flags=re.M | re.S)


def unmarked(text):
    """The text without its marks, and the spans of it that were marked."""
    spans, plain, at = [], [], 0
    for piece in re.split(f"({HELD_OPEN}|{HELD_CLOSE})", text):
        if piece == HELD_OPEN:
            start = at
        elif piece == HELD_CLOSE:
            spans.append((start, at))
        else:
            plain.append(piece)
            at += len(piece)
    return "".join(plain), spans


def dense(text):
    """The text without its white space, and for each of its characters the place in the text."""
    places = [i for i, character in enumerate(text) if not character.isspace()]
    return "".join(text[i] for i in places), places


def held_places(page_text, pieces):
    """The places of the page that the writers' pieces hold, and the pieces not on the page."""
    page, page_places = dense(page_text)
    held, missing = set(), []
    for piece in pieces:
        plain, spans = unmarked(piece)
        text, places = dense(plain)
        found = page.find(text) if text else -1
        if found < 0:
            missing.append(" ".join(plain.split())[:100])
            continue
        while found >= 0:
            for start, end in spans:
                inside = range(bisect.bisect_left(places, start), bisect.bisect_left(places, end))
                held.update(page_places[found + k] for k in inside)
            found = page.find(text, found + 1)
    return held, missing


def written():
    """{page: [marked pieces]} of every writer."""
    pieces = {}
    for name in WRITERS:
        for page, texts in importlib.import_module(name).held().items():
            pieces.setdefault(page, []).extend(texts)
    return pieces


def in_their_words(text):
    """The places of the text that the constants given in their words hold, and those constants
    whose words are on it."""
    places, found = set(), set()
    for constant in CONSTANTS:
        if "{" in constant:
            marked = constant.replace("{", HELD_OPEN).replace("}", HELD_CLOSE)
            held, missing = held_places(text, [marked])
            places |= held
            if not missing:
                found.add(constant)
    return places, found


def unheld(page, text, held):
    """"page:line: figure" for each figure of the text that is neither held nor a constant."""
    found = []
    for figure in FIGURE.finditer(outside_code(text)):
        words = " ".join(figure[0].split())
        if words in CONSTANTS:
            continue
        numbers = [(figure.start() + n.start(), figure.start() + n.end())
                   for n in ONE_NUMBER.finditer(figure[0])]
        if all(all(place in held for place in range(*number) if not text[place].isspace())
               for number in numbers):
            continue
        line = text.count("\n", 0, figure.start()) + 1
        found.append(f"{page}:{line}: {words}")
    return found


def main():
    pieces = written()
    complaints, worded = [], set()
    for page in pages():
        text = (ROOT / page).read_text()
        held, missing = held_places(text, pieces.get(page, []))
        constants, found = in_their_words(text)
        worded |= found
        complaints += [f"{page}: a writer's text is not on the page: {piece}..." for piece in missing]
        complaints += unheld(page, text, held | constants)
    complaints += [f"CONSTANTS: the words of a constant are on no page: {constant}"
                   for constant in CONSTANTS if "{" in constant and constant not in worded]
    lacks = [lack for name in WRITERS
             for lack in getattr(importlib.import_module(name), "lacking", list)()]
    for complaint in complaints:
        print(complaint, file=sys.stderr)
    if complaints:
        print(f"{len(complaints)} figures of the pages are held by no check: have a report tool write "
              "each from its records, sweeps or tests and declare it (tools/reports/prose_figures.py "
              "says how), or name a constant in CONSTANTS", file=sys.stderr)
    if lacks:
        print("What the writers' records lack, which leaves their figures unheld:", *lacks,
              sep="\n", file=sys.stderr)
    return 1 if complaints or lacks else 0


if __name__ == "__main__":
    sys.exit(main())
