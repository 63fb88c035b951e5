"""The recorded runs behind the speed figures of the pages, one file a run in tools/reports/records.

Each record holds the command that makes such a run, as the pages print it (the `./dev` command,
where ./dev started the run), the program as it really ran (`ran`: its interpreter, taskset and the
settings of the environment), which cases it was asked for (`only`: the regular expression that chose
them, or null for the whole list), when, of which commit, on what machine, on which processors and
how many threads, what the peers were (SLEEF's forms, numpy's dispatch as numpy reports it), and what
the run measured. The pages' figures are ranges over the runs of the whole list of each kind: after
a change that moves a figure, delete the records that it outdates and run again, or, where it moves
one section of zeb_bench's alone, or one benchmark, name it in bench_runs.OUTDATED_BEFORE with the
change's time, and the pages leave out its lines of the runs before it. A record that lacks
any of the keys that its kind's records have now, as one of an earlier format does, stops the tool
that reads it, which names the file and the keys.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

from figures import listed

FOLDER = Path(__file__).resolve().parent / "records"
# The instruction sets that decide which forms of a peer this machine runs, by their names.
FLAGS = {"sse4_1": "SSE4.1", "avx2": "AVX2", "fma": "FMA", "avx512f": "AVX-512F"}
# The keys of every record, and those of what the runs of each kind measured, all of which its
# readers take: a record that lacks one is of an earlier format.
KEYS = ("kind", "command", "ran", "only", "date", "commit", "machine", "processors")
BESIDE = ("beside", "load", "method", "forms")
MEASURED = {"bench": ("threads", "peer", "lines"),
            "numpy": ("threads", "rounds", "peer", "cases", "load"),
            "threads": ("threads", "load", "lines"),
            "old": BESIDE, "shifted": BESIDE, "aligned": BESIDE + ("entries",),
            "moved": ("numpy", "cases", "sets", "concentrated"),
            "large": ("stream", "weights", "far from zero", "beyond the count"),
            "rounding": ("cases",)}


def machine():
    """The processor's name, without marks and the words that say nothing, and its flags of FLAGS."""
    cpuinfo = open("/proc/cpuinfo").read()
    flags = re.search(r"^flags\s*: (.*)$", cpuinfo, re.M)[1].split()
    name = re.search(r"model name\s*: (.*)", cpuinfo)[1]
    name = re.sub(r"\((R|TM)\)| Processor| CPU| @.*|\s+\d+-Core.*", "", name).strip()
    return {"processor": name, "flags": [flag for flag in FLAGS if flag in flags],
            "processors": os.cpu_count()}


def described(machine):
    """"Intel Xeon with SSE4.1, AVX2, FMA and AVX-512F"."""
    names = [FLAGS[flag] for flag in machine["flags"]]
    sets = ", ".join(names[:-1]) + " and " + names[-1] if len(names) > 1 else "".join(names)
    return f"{machine['processor']} with {sets}" if sets else machine["processor"]


def held_to():
    """The processors that the run was held to, as taskset gives them, or None for all."""
    mine = sorted(os.sched_getaffinity(0))
    return None if len(mine) == os.cpu_count() else ",".join(map(str, mine))


def held(runs):
    """"held by taskset to 2 of its 15 processors", or how else the runs were held."""
    counts = sorted({len(run["processors"].split(",")) if run["processors"] else
                     run["machine"]["processors"] for run in runs})
    every = runs[-1]["machine"]["processors"]
    if counts == [every]:
        return f"free to run on any of its {every} processors"
    return f"held by `taskset` to {' or '.join(map(str, counts))} of its {every} processors"


def command_line(command, settings):
    """The command as run: its settings of the environment, then taskset, where it was held."""
    held = held_to()
    return assigned(settings) + (f"taskset -c {held} {command}" if held else command)


def assigned(settings):
    return "".join(f"{name}={shlex.quote(value)} " for name, value in settings.items())


def typed(ran, settings):
    """The command that makes such a run, as a user types it: the `./dev` command that started
    this one, which ./dev names in ZEB_DEV_COMMAND, or else the program as it ran, each after the
    settings that change what it measures."""
    return assigned(settings) + os.environ.get("ZEB_DEV_COMMAND", ran)


def commit():
    """The commit that the run timed, marked where the tree held changes of its own."""
    def git(*words):
        return subprocess.run(["git", "-C", str(FOLDER.parents[2]), *words], capture_output=True,
                              text=True).stdout.strip()
    changed = git("status", "--porcelain", "--untracked-files=no", "--", "src")
    return git("rev-parse", "--short=8", "HEAD") + (" with changes to src/" if changed else "")


def write(kind, ran, only, measured, settings={}, environment={}):
    """Writes a new record of this kind, of the program `ran` asked for the cases that the regular
    expression `only` chooses (None for all), run with these settings of the environment, which
    change what it measures, and this environment beside them, and returns its path. A record
    is named for its second, so one made in the same second as another waits for the next."""
    FOLDER.mkdir(exist_ok=True)
    while True:
        stamp = time.strftime("%Y%m%dT%H%M%S", time.gmtime())
        path = FOLDER / f"{kind}-{stamp}.json"
        if not path.exists():
            break
        time.sleep(0.2)
    record = {"kind": kind, "command": typed(ran, settings),
              "ran": command_line(ran, settings | environment), "only": only, "date": stamp,
              "commit": commit(), "machine": machine(), "processors": held_to(), **measured}
    if lacking(kind, record):
        raise ValueError(f"a record of {kind} needs {listed(lacking(kind, record))} too")
    path.write_text(dumped(record))
    print(f"recorded {shown(path)}", file=sys.stderr)
    return path


def shown(path):
    return path.relative_to(FOLDER.parents[2])


def dumped(record):
    """The record's JSON, a line for each key, and for each item of a long list."""
    def text(value):
        return json.dumps(value, ensure_ascii=False)
    lines = []
    for key, value in record.items():
        if isinstance(value, list) and len(value) > 2:
            items = ",\n  ".join(text(item) for item in value)
            lines.append(f" {text(key)}: [\n  {items}\n ]")
        else:
            lines.append(f" {text(key)}: {text(value)}")
    return "{\n" + ",\n".join(lines) + "\n}\n"


def load(kind):
    """The records of this kind, oldest first; ends the program at a file that is no record, or a
    record of an earlier format, naming it and what it lacks."""
    found = []
    for path in sorted(FOLDER.glob(f"{kind}-*.json")):
        try:
            record = json.loads(path.read_text())
        except json.JSONDecodeError as error:
            sys.exit(f"{shown(path)} is no record: its JSON breaks off or is malformed ({error})")
        if lacking(kind, record):
            command = record.get("command")
            again = f", and run `{command}` again" if isinstance(command, str) else ""
            sys.exit(f"{shown(path)} is a record of an earlier format, which has no "
                     f"{listed(lacking(kind, record))}: delete it{again}")
        found.append(record)
    return found


def lacking(kind, record):
    """The keys, "only" and the like, that every record of the kind has and this one lacks."""
    return [f'"{key}"' for key in KEYS + MEASURED[kind] if key not in record]


def whole(records):
    """The records of runs of the whole list, from which alone the pages' figures come: a run of
    some cases, measured alone, is compared with them but never moves them."""
    return [record for record in records if record["only"] is None]


def own_command_line():
    """This process's command line as it runs, its interpreter included."""
    words = Path("/proc/self/cmdline").read_bytes().decode().split("\0")[:-1]
    return quoted(words)


def quoted(words):
    return " ".join(shlex.quote(word) for word in words)
