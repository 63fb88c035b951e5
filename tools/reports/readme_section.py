"""The README's measured section, written whole from the records but for the bullet on accuracy,
which it keeps: a table of the main ratios beside each peer's forms, the chart, and the figures of
the frame, of GSL, of numpy and scipy beyond the vector functions, and of the core.
"""

import textwrap

import numpy_section
import records
from bench_runs import FORM_NAMES, sleef_means
from figures import filled, held, inverses, runs_of, span


WIDE = 1.15  # a ratio whose runs differ by more than this is told as wide


def days(run_records):
    """"one day, 2026-12-31", or "3 days, from 2026-12-29 to 2026-12-31"."""
    dates = sorted({f"{r['date'][:4]}-{r['date'][4:6]}-{r['date'][6:8]}" for r in run_records})
    return f"one day, {dates[0]}" if len(dates) == 1 else \
        f"{len(dates)} days, from {dates[0]} to {dates[-1]}"


def spread(runs):
    """When the runs were made, and how widely the ratios of the lines that more of them timed
    spread between them: how many by more than WIDE, and the widest."""
    ratios = [(runs.ratios(name, label), name, label) for name in runs.lines
              for label in dict.fromkeys(b for line in runs.lines[name] for b in line["baselines"])]
    ratios = [entry for entry in ratios if len(entry[0]) > 1]
    wide = [entry for entry in ratios if max(entry[0]) > WIDE * min(entry[0])]
    values, name, label = max(ratios, key=lambda entry: max(entry[0]) / min(entry[0]))
    processor = runs.records[-1]["machine"]["processor"]
    return (f"The runs were made on {days(runs.records)}, all on an {processor}: the figures of "
            "speed are of that processor, and move with the machine's load and between machines by "
            f"more than their ranges show. Of the {len(ratios)} ratios timed in more than one run, "
            f"{len(wide)} spread by more than {held(f'{round(100 * (WIDE - 1))} %')} between "
            f"the runs, the widest `{name}` beside {label}, from {span(values)}.")


def sleef_rows(runs, means):
    rows = []
    for form, mean in means.items():
        peer = f"SLEEF {runs.records_of('vm')[-1]['peer']['SLEEF']}, {mean['count']} functions, " \
               "4096 elements" if not rows else ""
        rows.append(f"| {peer} | {FORM_NAMES[form]} | {span(mean['s'])} | {span(mean['d'])} |")
    return rows


def numpy_rows(main, held):
    record = main.records[-1]
    peer = f"numpy {record['peer']['numpy']}, {len(numpy_section.SUMMARY)} functions, 100,000 " \
           "elements"
    rows = []
    widest = numpy_section.widest(record)
    wide = f"AVX-512 (to {widest})" if widest.startswith("AVX512") else widest
    for runs, label, form in ((main, "HA", f"{wide}, as numpy dispatches here"),
                              (held, "HA", f"{numpy_section.widest(held.records[-1])}, its AVX-512 "
                                           "features disabled" if held.records else ""),
                              (main, "LA", f"{wide}, beside our low accuracy")):
        if not runs.records:
            continue
        means = numpy_section.vector_summary(runs, label)
        rows.append(f"| {peer} | {form} | {span(means['s'])} | {span(means['d'])} |")
        peer = ""
    return rows


def bullet(text):
    return filled(text, 100, "  ", first_indent="- ")


def peers_table(runs, numpy_runs):
    """The table of geometric means beside each peer's forms, the runs it comes from, the chart,
    and what keeping to SSSE3 costs beside the wider forms."""
    means = sleef_means(runs)
    main, held = numpy_runs
    rows = ["| beside | its form | float | double |", "|---|---|---|---|",
            *sleef_rows(runs, means), *numpy_rows(main, held)]
    numpy_runs_text = runs_of(main.records) + (f", and {runs_of(held.records)}" if held.records
                                              else "")
    sources = f"""From {runs_of(runs.records_of("vm"))} for SLEEF, and {numpy_runs_text} for numpy;
        Sin counts twice beside SLEEF, on ordinary and on huge arguments, and a figure below 1 says
        that the peer's form was the faster."""
    avx2, avx512 = means["SLEEF AVX2"], means["SLEEF AVX-512"]
    numpy_wide = numpy_section.vector_summary(main)
    why = f"""The module keeps to SSSE3, which every processor it is made for has, so that one set
        of kernels serves them all, and that costs it the lead beside forms that take two or four
        times as many numbers a register: it is {span(avx2['s'])} (float) and {span(avx2['d'])}
        (double) times as fast as SLEEF's AVX2 forms, while SLEEF's AVX-512 forms are
        {span(inverses(avx512['s']), 1)} and {span(inverses(avx512['d']), 1)} times as fast as it,
        and numpy's AVX-512 loops {span(inverses(numpy_wide['s']), 1)} and
        {span(inverses(numpy_wide['d']), 1)} times."""
    return [bullet("On one thread, in high accuracy, how many times faster than each peer's forms, "
                   "as the geometric mean over the functions that both have:"),
            textwrap.indent("\n".join(rows), "  "), indented(sources),
            "  ![High accuracy against SLEEF's SSE2 forms](docs/performance.svg)", indented(why)]


def indented(text):
    return filled(text, 100, "  ")


def beside_gsl(runs):
    gsl = {key: span(runs.ratios(name, "GSL"), 1) for key, name in (
        ("variance_var", "stats/variance/16x1000000/var"),
        ("variance_obs", "stats/variance/16x1000000/obs"),
        ("covariance_var", "stats/covariance/64x20000/var"),
        ("covariance_obs", "stats/covariance/64x20000/obs"))}
    sort = span(runs.ratios("stats/sort/float", "std::sort"), 1)
    splines = [ratio for name in ("fit/construct/natural ny=1", "fit/construct/natural ny=16",
                                  "fit/construct/akima ny=1", "fit/construct/akima ny=16",
                                  "fit/interpolate general", "fit/interpolate uniform")
               for ratio in runs.ratios(name, "GSL")]
    return bullet(f"""Variance of 16 variables of 1,000,000 observations is {gsl['variance_var']} times
        as fast as GSL stored by variable and {gsl['variance_obs']} by observation, covariance of 64
        variables of 20,000 observations {gsl['covariance_var']} and {gsl['covariance_obs']}; radix
        sort of 1,000,000 floats is {sort} times as fast as `std::sort`; spline construction on
        100,000 points, and interpolation at 1,000,000 sites on 4096 points, {span(splines, 1)}
        times as fast as GSL.""")


def beside_numpy(main):
    uniform = span(main.their_share("MT19937 uniform 1e+06", "ours"))
    inverse = span(main.their_share("MT19937 gaussian, inverse 1e+06", "ours"))
    construction = span([share for spline in ("natural", "akima")
                         for size in numpy_section.OTHER_SIZES
                         for share in main.their_share(f"{spline} construction {size}", "ours")])
    basic = ""
    if main.names("basic"):
        many = span(main.their_share("variance 16x1e+06 by var, double", "power sums"))
        one = span(main.their_share("variance 1x4e+05, double", "running"), 1)
        basic = f"""; the mean and variance of 16 variables of 1,000,000 doubles by `POWER_SUMS`
            {many} of numpy's time, where one variable's by `RUNNING`, each step of which waits on
            the mean that the step before it left, takes {one} times it"""
    return bullet(f"""Beside numpy and scipy: a million MT19937 uniforms take {uniform} of numpy's time,
        and Gaussian variates by inversion {inverse} of its ziggurat's; natural and Akima
        construction on 10,000 to 10,000,000 points {construction} of scipy's{basic}.""")


def one_element(runs):
    """The cost of a one-element call beside the C library's, where the runs timed it, and of the
    frame around a polynomial."""
    independent = inverses(runs.ratios("frame/one element", "libm"))
    chained = inverses(runs.ratios("frame/one element, chained", "libm"))
    frame = inverses(runs.ratios("frame/polynomial", "bare loop"))
    calls = f"""A call of double Exp on one element takes {span(independent, 1)} times as long as the C
        library's `exp` in independent calls, and {span(chained, 1)} times as long in a chain where
        each call takes the last one's result, each side in a plain loop of calls (the benchmarks
        `frame/one element` and `frame/one element, chained`); in the frame, a""" \
        if independent and chained else "In the frame, a"
    return bullet(f"""{calls} polynomial of degree 8 on 4096 doubles takes {span(frame)} times the
        time of a bare loop.""")


def measured_section(runs, numpy_runs, machine, accuracy):
    """The README's measured section, with the bullet on accuracy that it keeps."""
    main, _ = numpy_runs
    busy = span([record["busy"] for record in main.records if "busy" in record])
    growth = span(numpy_section.growth(main, "natural construction {}"), 1)
    intro = (f"Errors from the sweeps of [accuracy.md](docs/accuracy.md); speeds on one thread of an "
             f"{records.described(machine)}, {records.held(runs.records + main.records)}, each "
             f"the range over the runs recorded on {days(runs.records + main.records)}, that "
             "[performance.md](docs/performance.md) names. They are of that processor, and move "
             "with the machine's load and between machines by more than their ranges show:")
    return "\n\n".join([
        filled(intro, 100), accuracy, *peers_table(runs, numpy_runs),
        one_element(runs),
        beside_gsl(runs), beside_numpy(main),
        bullet(f"""The stand-in core starts no thread: a program that calls only vector functions
            keeps {busy} processors busy. It keeps released large blocks for the next call, so
            natural cubic construction costs {growth} times as much a point at 10,000,000 points as
            at 10,000."""),
    ])
