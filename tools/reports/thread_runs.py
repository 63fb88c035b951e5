"""The runs of `zeb_bench --threads T`, which `./dev bench threads` makes and records, one for each
count of threads, each on as many processors; and the tables of docs/performance.md made from them.

Each run times the statistics and fitting routines that take threads on T threads beside one, in
the same process, on the wall clock, and its record keeps the machine's load average (over 1, 5 and
15 minutes) as the run ended. Each count runs again with `--after LIBRARY`, in a process that loaded
another build of OpenBLAS first, as numpy does; its record names the library as `first`, and its
times are set beside those of the run of the same count just before it.
"""

import argparse
import os
import re
import sys

import records
from bench_runs import current
from figures import runs_of, span


def record(command, log):
    from performance import parse

    log = list(log)
    lines = [parse(text) for text in log if text.startswith("threads/")]
    threads = max(int(label.split()[0]) for line in lines for label in line["ours"])
    words = command.split()
    first = words[words.index("--after") + 1] if "--after" in words else None
    return records.write("threads", command, None, {"threads": threads, "first": first,
                                                    "load": list(os.getloadavg()), "lines": lines,
                                                    "memory": memory_lines(log)})


def memory_lines(log):
    """Each line of memory/ as {"name", "on threads", "on one"}: the most scratch of one call at
    once, over the data's size, on the run's count of threads and on one."""
    found = []
    for text in log:
        match = re.fullmatch(r"memory/(.*?)\s{2,}\d+ threads? ([\d.]+) \| 1 thread ([\d.]+)\s*", text)
        if match:
            found.append({"name": match[1], "on threads": float(match[2]),
                          "on one": float(match[3])})
    return found


def memory_section(counts):
    """The table of the scratch over the data's size, by count of threads, or "" where no run
    measured it."""
    measured = {count: [run for run in runs if run.get("memory")] for count, runs in counts.items()}
    measured = {count: runs for count, runs in measured.items() if runs}
    if not measured:
        return ""
    names = list(dict.fromkeys(line["name"] for runs in measured.values() for run in runs
                               for line in run["memory"]))

    def figures(count, name):
        key = "on one" if count == 1 else "on threads"
        return [line[key] for run in measured[count] for line in run["memory"]
                if line["name"] == name]

    rows = [["", *(f"{count} thread{'s' if count > 1 else ''}" for count in measured)]]
    rows += [[name, *(span(figures(count, name), 2) if figures(count, name) else ""
                      for count in measured)] for name in names]
    lines = ["| " + " | ".join(row) + " |" for row in rows]
    table = "\n".join([lines[0], "|---" * len(rows[0]) + "|", *lines[1:]])
    runs = [run for runs in measured.values() for run in runs]
    return f"""
Memory: the most that one call of each statistics routine held at once of what it took from the
core, over the size of its data, as the range over {len(runs)} runs that measured it, each once on its
count of threads and once on one; the column of one thread is of the runs on one.

{table}
"""


def processors(run):
    return len(run["processors"].split(",")) if run["processors"] else run["machine"]["processors"]


def by_count(thread_records):
    """{threads: records}, for the counts that the records hold, of the runs that had a processor
    for each thread."""
    counts = {}
    for run in thread_records:
        if processors(run) < run["threads"]:
            continue
        counts.setdefault(run["threads"], []).append(run)
    return dict(sorted(counts.items()))


def one_thread_times(thread_records, name):
    return [line["ours"]["1 thread"] if "1 thread" in line["ours"] else
            line["baselines"]["1 thread"][0]
            for run in thread_records for line in run["lines"] if line["name"] == name]


def speedups(runs, name):
    return [line["baselines"]["1 thread"][1] for run in runs for line in run["lines"]
            if line["name"] == name and "1 thread" in line["baselines"]]


def quietest(runs):
    """The run that ended at the least load average over the last minute."""
    return min(runs, key=lambda run: run["load"][0])


def speedup_cell(runs, name):
    """The speedup of the quietest run that timed NAME, then the span of all that did, or "" where
    none did."""
    timed = [run for run in runs if speedups([run], name)]
    if not timed:
        return ""
    if len(timed) == 1:
        return span(speedups(timed, name))
    return f"{span(speedups([quietest(timed)], name))} ({span(speedups(timed, name))})"


def own_time(run, name):
    """The time of NAME on the run's count of threads, or None where the run did not time it."""
    label = f"{run['threads']} thread{'s' if run['threads'] > 1 else ''}"
    return next((line["ours"][label] for line in run["lines"] if line["name"] == name
                 and label in line["ours"]), None)


def after_pairs(thread_records):
    """(run alone, run after another build), for each run after another build of OpenBLAS and the
    run of its count just before it."""
    pairs = []
    for index, run in enumerate(thread_records):
        if not run.get("first"):
            continue
        before = [alone for alone in thread_records[:index] if not alone.get("first")
                  and alone["threads"] == run["threads"] and alone["commit"] == run["commit"]]
        if before:
            pairs.append((before[-1], run))
    return pairs


def after_section(thread_records):
    """The times after another build of OpenBLAS over those alone, by count of threads, or ""."""
    pairs = [pair for pair in after_pairs(thread_records)
             if processors(pair[1]) >= pair[1]["threads"]]
    if not pairs:
        return ""
    counts = sorted({after["threads"] for _, after in pairs})
    names = list(dict.fromkeys(line["name"] for _, after in pairs for line in after["lines"]))
    rows = [["", *(f"{count} thread{'s' if count > 1 else ''}" for count in counts)]]
    def ratio(pair, name):
        alone, after = pair
        return own_time(after, name) / own_time(alone, name)

    def cell(count, name):
        timed = [pair for pair in pairs if pair[1]["threads"] == count
                 and own_time(pair[0], name) and own_time(pair[1], name)]
        if not timed:
            return ""
        quietest = min(timed, key=lambda pair: max(run["load"][0] for run in pair))
        whole = span([ratio(pair, name) for pair in timed])
        return whole if len(timed) == 1 else f"{span([ratio(quietest, name)])} ({whole})"

    for name in names:
        rows.append([name.removeprefix("threads/"), *(cell(count, name) for count in counts)])
    lines = ["| " + " | ".join(row) + " |" for row in rows]
    table = "\n".join([lines[0], "|---" * len(rows[0]) + "|", *lines[1:]])
    libraries = " or ".join(f"`{library}`" for library in
                            dict.fromkeys(after["first"] for _, after in pairs))
    return f"""
After another build of OpenBLAS, loaded first: each count of threads ran again in a process that
had loaded {libraries}, the build on its own threads that numpy loads, for all to see, before the
module; the stand-in core then opens its own build beside it. Each figure is the time on that count
of threads over the time in the run alone just before, on the same processors: 1 is as fast. Each
column gives the figure of the pair of runs whose busier run ended at the least load, and in
brackets the span over the pairs of that count, {len(pairs)} pairs in all; a count of threads on
processors that other work took for a while in one run of a pair widens it.

{table}
"""


def section(thread_records):
    """The section of docs/performance.md on threads, or "" where no run is recorded."""
    after = after_section(thread_records)
    thread_records = [run for run in thread_records if not run.get("first")]
    counts = by_count(current(thread_records))
    memory = memory_section(counts)
    kept = [run for runs in counts.values() for run in runs]
    if not kept:
        return ""
    names = list(dict.fromkeys(line["name"] for run in kept for line in run["lines"]))
    several = [count for count in counts if count > 1]
    rows = [["", "1 thread, ns", *(f"{count} threads" for count in several)]]
    for name in names:
        rows.append([name.removeprefix("threads/"), span(one_thread_times(kept, name)),
                     *(speedup_cell(counts[count], name) for count in several)])
    lines = ["| " + " | ".join(row) + " |" for row in rows]
    table = "\n".join([lines[0], "|---" * len(rows[0]) + "|", *lines[1:]])
    loads = [run["load"][0] for run in kept]
    sources = "; ".join(f"{count} thread{'s' if count > 1 else ''} on processor"
                        f"{'s' if count > 1 else ''} "
                        + " or ".join(dict.fromkeys(run["processors"] for run in runs))
                        + f", the load {span([run['load'][0] for run in runs], 1)}"
                        for count, runs in counts.items())
    quiet_loads = ", ".join(f"{quietest(counts[count])['load'][0]:.1f} on {count}" for count in several)
    return f"""
## On several threads

Each statistics and fitting routine that shares its work among threads, on T threads beside the
same on one thread, in one process on the wall clock, with the stand-in core's threading table held
to T threads; each count of threads ran on as many processors, held by `taskset`, one for each
thread. The first column is the time on one thread, in nanoseconds for each value, point, site or
pair of limits; the others say how many times as fast T threads were as one, in the same run. The
machine was shared with other work: its load average over the last minute was {span(loads, 1)} as
the runs ended, on its {kept[-1]["machine"]["processors"]} processors, and a team of threads waits
for its slowest member, so a count of threads on processors that other work takes gains less than
it would on a quiet machine. Each column of threads gives the figure of the quietest run that timed
the row (of all its runs, the quietest ended at the load {quiet_loads}), and in brackets the span of
all that timed it. From {runs_of(kept)}: {sources}.

{table}

A row whose name ends in "one taken" times the routine on T threads while a thread of the
benchmark's own spins on one of their processors, beside the same routine on one thread. The
stand-in core's table gives each member's share of a loop to whichever of its threads falls idle
first, and the robust covariance and outlier detection cut their distances into many such shares,
so that a processor that other work takes costs about its own share of the work, not the team's.

Some routines share their work otherwise as the size grows. The covariance by power sums or about a
given mean gives each thread blocks of its own observations and a matrix of its own while a block
of 256 KiB holds at least as many observations as there are variables, as at 64 variables; with
more, as at 500, each thread goes through all the observations for a panel of columns of the one
matrix, and so reads the data once of its own. The robust covariance's start gives each thread a
variable, a pair of variables or an axis at a time, with three rows of n values for each of at most
as many threads as variables: they take at most three times the memory of the data, on any count
of threads.
{memory}{after}"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--record", metavar="COMMAND", required=True,
                        help="record the output of zeb_bench --threads on the standard input, run "
                        "by COMMAND")
    from performance import report_moved

    report_moved(record(parser.parse_args().record, sys.stdin))


if __name__ == "__main__":
    main()
