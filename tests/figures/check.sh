#!/usr/bin/env bash
# Holds the speed figures of the README and of docs/ to the records in tools/reports/records, and
# shows that the check sees a figure that the records do not give: in a copy of the pages and the
# reports, a guide's figure changed, and then its whole sentence gone, must each fail the check and
# be named. Then, in the copy, a run of one benchmark, whose figures lie outside the pages' ranges,
# is recorded as `./dev bench REGEX` records it: it names those figures and moves no page; a run of
# the whole list that timed no form of SLEEF is recorded, and the pages written from it pass the
# check; and a run beside numpy of two cases alone does as the run of one benchmark.
# usage: check.sh SOURCE WORK
set -uo pipefail
source=$1 work=$2
failures=0

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

python3 -B "$source/tools/reports/performance.py" --check || fail "the pages differ from the records"

rm -rf "$work"
mkdir -p "$work/tools"
cp -r "$source/README.md" "$source/docs" "$work/"
cp -r "$source/tools/reports" "$work/tools/"

# expect_caught PAGE WHAT SED-SCRIPT: the check fails on the page so changed, and names it.
expect_caught() {
  cp "$source/$1" "$work/$1"
  sed -i "$3" "$work/$1"
  ! cmp -s "$source/$1" "$work/$1" || { fail "$2: the change found nothing to change"; return; }
  local said
  if said=$(python3 -B "$work/tools/reports/performance.py" --check 2>&1); then
    fail "$2 passed the check"
  elif ! grep -qF "$1" <<<"$said"; then
    fail "$2 failed the check without naming $1: $said"
  fi
  cp "$source/$1" "$work/$1"
}

expect_caught docs/statistics.md "a changed figure" \
  '/asking for/,/fifteen/ s/\([0-9]\)\.\([0-9]\)/\1.9\2/'
expect_caught docs/random.md "a sentence gone" 's/failures took/failures cost/'

# record COMMAND [OPTION...]: records the log on the standard input as ./dev bench does, and keeps
# what it says in $work/said.
record() {
  ZEB_DEV_COMMAND=$1 python3 -B "$work/tools/reports/performance.py" --record \
    "build/bin/zeb_bench" "${@:2}" >"$work/said" 2>&1 || fail "$1 failed: $(cat "$work/said")"
}

# pages_hold WHAT: the pages are written from the records and then pass the check.
pages_hold() {
  python3 -B "$work/tools/reports/performance.py" >"$work/wrote" 2>&1 &&
    python3 -B "$work/tools/reports/performance.py" --check >>"$work/wrote" 2>&1 ||
    fail "after $1 the pages fail: $(head -c 2000 "$work/wrote")"
}

# A double Div of one element a quarter of the published least time, alone: its figures are named
# with their pages and lines, and no page changes.
printf 'vm/dDiv   LA 1.60   HA 0.10   EP 1.20 | SSE2 0.66 6.60x\n' |
  record "./dev bench vm/dDiv" --only vm/dDiv
grep -qE '^docs/vector\.md:[0-9]+: .*-> 0\.10 to' "$work/said" &&
  grep -qE '^docs/performance\.md:[0-9]+: .*HA .* -> 0\.10( to [0-9.]+)?$' "$work/said" ||
  fail "a run of vm/dDiv alone named not its figures outside their ranges: $(cat "$work/said")"
newest=$(ls "$work"/tools/reports/records/bench-*.json | tail -1)
grep -qx ' "command": "./dev bench vm/dDiv",' "$newest" &&
  grep -qE '^ "ran": "(taskset -c [0-9,]+ )?build/bin/zeb_bench",$' "$newest" &&
  grep -qx ' "only": "vm/dDiv",' "$newest" ||
  fail "the run of vm/dDiv was recorded as $(grep -E '"(command|ran|only)"' "$newest")"
pages_hold "a run of one benchmark with no SLEEF forms"
for page in README.md docs; do
  diff -r "$source/$page" "$work/$page" >/dev/null || fail "a run of one benchmark changed $page"
done

# The last whole run's lines again, with no SLEEF form beside them.
python3 -B - "$work/tools/reports/records" >"$work/bench.log" <<'PYTHON'
import json, sys
from pathlib import Path
whole = [json.loads(path.read_text()) for path in sorted(Path(sys.argv[1]).glob("bench-*.json"))]
for line in [record for record in whole if record["only"] is None][-1]["lines"]:
    ours = "   ".join(f"{label} {time:.2f}" for label, time in line["ours"].items())
    theirs = [f"{label} {time:.2f} {ratio:.2f}x" for label, (time, ratio) in line["baselines"].items()
              if not label.startswith("SLEEF ")]
    print("   ".join([line["name"], ours]) + "".join(f" | {peer}" for peer in theirs))
PYTHON
record "./dev bench" <"$work/bench.log"
newest=$(ls "$work"/tools/reports/records/bench-*.json | tail -1)
grep -q '"SLEEF forms": \[\]' "$newest" ||
  fail "the run with no SLEEF form was recorded with one"
pages_hold "a whole run with no SLEEF forms"

# A run beside numpy of two cases alone, a third of numpy's time faster than the last whole run's,
# as `./dev bench numpy REGEX` records it: the same rule holds for it.
python3 -B - "$work/tools/reports" >"$work/said" 2>&1 <<'PYTHON' || fail "a numpy run of two cases"
import json, sys
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import performance, records
record = json.loads(sorted(records.FOLDER.glob("numpy-*.json"))[0].read_text())
chosen = ("sExp 1e+05", "natural construction 1e+07")
record["cases"] = [case for case in record["cases"] if case["name"] in chosen]
for case in record["cases"]:
    case["theirs"] *= 3
record |= {"only": "sExp 1e.05|natural construction 1e.07"}
path = records.FOLDER / "numpy-99991231T235959.json"
path.write_text(records.dumped(record))
performance.report_moved(path)
PYTHON
grep -qE '^docs/performance\.md:[0-9]+: .*sExp.* -> ' "$work/said" ||
  fail "a numpy run of two cases named not its figures: $(head -c 2000 "$work/said")"
pages_hold "a numpy run of two cases"
exit $((failures > 0))
