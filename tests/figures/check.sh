#!/usr/bin/env bash
# Holds the speed figures of the README and of docs/ to the records in tools/reports/records, and
# shows that the check sees a figure that the records do not give: in a copy of the pages and the
# reports, a guide's figure changed, and then its whole sentence gone, must each fail the check and
# be named. Then, in the copy, a run of one benchmark, whose figures lie outside the pages' ranges,
# is recorded as `./dev bench REGEX` records it: it names those figures and moves no page; a run of
# the whole list that timed no form of SLEEF is recorded, and the pages written from it pass the
# check; a run of the whole list, or on several threads, dated before the change that outdated the
# statistics' speed moves none of their figures; and a run beside numpy of two cases alone does as
# the run of one benchmark. The table of data far from zero holds to its record. Last, the
# developers' record: its sections come from the records of `./dev bench old`, `shifted` and
# `aligned`, each run of some forms prints a section of its own forms and moves none of them, and a
# figure changed by hand fails. Each tool that reads the records names a record of an earlier
# format, and what it lacks.
# usage: check.sh SOURCE WORK BUILD
set -uo pipefail
source=$1 work=$2 build=$3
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

# The statistics guide's table of data far from zero is held to its newest record: a cell changed by
# hand fails the check, which names the page.
moved_page=docs/statistics.md
cp "$work/$moved_page" "$work/page-before"
sed -i '/^| quantiles |/ s/| 0\.\([0-9]\)/| 0.9\1/' "$work/$moved_page"
if said=$(python3 -B "$work/tools/reports/moved_data.py" --check 2>&1); then
  fail "a cell of the table of data far from zero changed by hand passed the check"
elif ! grep -qF "$moved_page" <<<"$said"; then
  fail "a cell of the table of data far from zero changed by hand failed without naming the page"
fi
cp "$work/page-before" "$work/$moved_page"

# earlier_format KIND TOOL: a record of the kind without the keys that records gained later, "ran"
# and "only", makes the tool, which reads it, fail naming the file and the keys, and nothing more.
earlier_format() {
  local record said
  record=$(ls "$work"/tools/reports/records/"$1"-*.json | head -1)
  cp "$record" "$work/record-before"
  grep -vE '^ "(ran|only)": ' "$work/record-before" >"$record"
  said=$(python3 -B "$work/tools/reports/$2" --check 2>&1) && fail "$2 took a record of an earlier format"
  grep -qF "$(basename "$record") is a record of an earlier format, which has no \"ran\" and \"only\"" \
    <<<"$said" && ! grep -q Traceback <<<"$said" ||
    fail "$2 on a record of an earlier format said: $(head -c 2000 <<<"$said")"
  cp "$work/record-before" "$record"
}
for kind in bench numpy threads; do earlier_format "$kind" performance.py; done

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

# The last whole run again, dated a second before the change that outdated the statistics' speed,
# with its statistics ten times as fast: the pages leave those lines out, and so the section of the
# statistics stays as it was.
# before_change: runs the Python on the standard input in the copy's reports, after a function
# `redated(record, part)` that writes the record among the copy's records dated a second before the
# change that outdated the part.
before_change() {
  { cat <<'PYTHON'
import calendar, sys, time
sys.path.insert(0, sys.argv[1])
import bench_runs, records

def redated(record, part):
    change = calendar.timegm(time.strptime(bench_runs.OUTDATED_BEFORE[part], "%Y%m%dT%H%M%S"))
    record["date"] = time.strftime("%Y%m%dT%H%M%S", time.gmtime(change - 1))
    (records.FOLDER / f"{record['kind']}-{record['date']}.json").write_text(records.dumped(record))
PYTHON
    cat; } | python3 -B - "$work/tools/reports" >"$work/said" 2>&1
}
statistics() { sed -n '/^## Summary statistics/,/^## /p' "$work/docs/performance.md"; }
statistics >"$work/statistics-before"
before_change <<'PYTHON' || fail "a run before a change: $(cat "$work/said")"
record = [record for record in records.load("bench") if record["only"] is None][-1]
for line in record["lines"]:
    if line["name"].startswith("stats/"):
        line["ours"] = {label: ns / 10 for label, ns in line["ours"].items()}
redated(record, "stats")
PYTHON
pages_hold "a whole run from before a change"
statistics | cmp -s "$work/statistics-before" - ||
  fail "a whole run from before the change that outdated them moved the statistics' figures"

# The same of the runs on several threads: the last run on 8 threads alone again, dated a second
# before the last change of the statistics on threads, with its statistics on one thread ten times
# as fast, moves no row of the statistics.
on_threads() { sed -n '/^## On several threads/,/^## /p' "$work/docs/performance.md" | grep '^| stats/'; }
on_threads >"$work/threads-before"
before_change <<'PYTHON' || fail "a threads run before a change: $(cat "$work/said")"
record = [record for record in records.load("threads")
          if record["threads"] == 8 and not record.get("first")][-1]
for line in record["lines"]:
    if line["name"].startswith("threads/stats/"):
        line["baselines"] = {label: [ns / 10, ratio * 10]
                             for label, (ns, ratio) in line["baselines"].items()}
        line["ours"] = {label: ns / 10 for label, ns in line["ours"].items()}
redated(record, "threads/stats")
PYTHON
pages_hold "a threads run from before a change"
on_threads | cmp -s "$work/threads-before" - ||
  fail "a threads run from before the change that outdated them moved the statistics' rows"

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

# The last whole run beside numpy again, dated a second before the change that outdated the basic
# estimates' speed, with their times a tenth: the pages leave those cases of it out, and so the
# section of the basic estimates stays as it was.
basic() { sed -n '/^### Means, variances and covariances/,/^### /p' "$work/docs/performance.md"; }
basic >"$work/basic-before"
[[ -s $work/basic-before ]] || fail "docs/performance.md has no section of the basic estimates"
before_change <<'PYTHON' || fail "a numpy run before a change: $(cat "$work/said")"
record = [record for record in records.load("numpy") if record["only"] is None][-1]
for case in record["cases"]:
    if case["section"] == "basic":
        case["ours"] = [[label, threads, ns / 10] for label, threads, ns in case["ours"]]
redated(record, "basic")
PYTHON
pages_hold "a numpy run from before a change"
basic | cmp -s "$work/basic-before" - ||
  fail "a numpy run from before the change that outdated them moved the basic estimates' figures"

page=docs/developers/old-commits.md
python3 -B "$source/tools/reports/old_commits.py" --check || fail "$page differs from its records"
ln -s "$source/src" "$work/src" && ln -s "$build" "$work/build"
old_commits() { python3 -B "$work/tools/reports/old_commits.py" "$@"; }

# The lines of JSON with which zeb_bench --beside-old and --beside-build end: the measurement's
# settings, then `form NAME RUN RATIO...` for each form's medians in a run.
method='{"method": {"processes": 2, "shapes": [["63 strided", 63, 2], ["4096", 4096, 1],
  ["4096 strided", 4096, 2], ["10^6", 1000000, 1], ["10^6 strided", 1000000, 2]], "rounds": 8,
  "best of": 3, "quick round ms": 30, "long call ms": 10, "places": 4, "argument bytes": 2064,
  "place bytes": 1040, "settled %": 1.5, "most rounds": 200, "more seconds": 3,
  "long slower": 1.05, "short slower": 1.2}}'
method=$(tr -d '\n' <<<"$method")
form() {
  local ratios
  ratios=$(IFS=,; echo "${*:3}")
  printf '{"form": "%s", "run": %s, "processes": 2, "ratios": [%s], "lowest": [%s], "highest": [%s]}\n' \
    "$1" "$2" "$ratios" "$ratios" "$ratios"
}

# routine_form NAME RUN SIZE RATIO [SIZE RATIO...]: a statistics routine's medians in a run, with
# the sizes that it gives.
routine_form() {
  local ratios=() sizes=()
  local -a rest=("${@:3}")
  for ((k = 0; k < ${#rest[@]}; k += 2)); do
    sizes+=("[\"${rest[k]}\", 1000]") ratios+=("${rest[k + 1]}")
  done
  ratios=$(IFS=,; echo "${ratios[*]}")
  printf '{"form": "%s", "run": %s, "processes": 2, "ratios": [%s], "lowest": [%s], "highest": [%s], "sizes": [%s]}\n' \
    "$1" "$2" "$ratios" "$ratios" "$ratios" "$(IFS=,; echo "${sizes[*]}")"
}

# record_beside KIND COMMAND [OPTION...]: records the log on the standard input as ./dev bench old,
# shifted or aligned does, and keeps what it says in $work/said.
record_beside() {
  ZEB_DEV_COMMAND=$2 old_commits --record "$1" build/bin/zeb_bench "${@:3}" >"$work/said" 2>&1
}

# in_page TEXT: whether the page holds the text, whatever its line breaks.
in_page() { tr '\n' ' ' <"$work/$page" | tr -s ' ' | grep -qF -- "$1"; }

# The statistics routines' forms have a table of their own, a size a row, and no part in the vector
# forms' count or means.
{ echo "$method"; form "sExp HA" 1 1.0 1.01 0.99 1.0 1.0; form "dExp HA" 1 1.1 1.08 1.0 1.0 1.0
  routine_form "robust covariance" 1 8x10^3 1.02 8x10^4 1.07; } |
  record_beside old "./dev bench old" --beside 1234567 || fail "a run beside 1234567: $(cat "$work/said")"
in_page "## Beside the module of commit 1234567" &&
  in_page "Of the 2 forms, 1 takes more than 1.05 times the old time" &&
  in_page "| dExp HA | 1.10 | 1.08 | 1.00 | 1.00 | 1.00 |" &&
  in_page "of the 1 routine, 1 takes more than 1.05 times the old time at some size" &&
  in_page "| robust covariance | 8x10^4 | 1.070 | 1.070 | 1.070 |" &&
  in_page "| geometric mean | 1.049 | 1.044 | 0.995 | 1.000 | 1.000 |" ||
  fail "a whole run beside 1234567 wrote not its section: $(cat "$work/said")"
old_commits --check || fail "after a whole run beside 1234567 the check fails"

# A run of one form, slower than the whole run's: it names the figure that it moves, and the page
# stays as it was.
cp "$work/$page" "$work/page-before"
{ echo "$method"; form "dExp HA" 1 1.1 1.30 1.0 1.0 1.0; } |
  record_beside old "./dev bench old dExp" --only dExp --beside 1234567 ||
  fail "a run of dExp beside 1234567: $(cat "$work/said")"
grep -qE "^$page:[0-9]+: dExp HA: .*1\.08 -> 1\.30\$" "$work/said" ||
  fail "a run of dExp alone named not its figure: $(cat "$work/said")"
grep -qF "Of the 1 form, 1 takes more than 1.05 times" "$work/said" &&
  grep -qF "| dExp HA | 1.10 | 1.30 |" "$work/said" && ! grep -qF "| sExp HA |" "$work/said" ||
  fail "a run of dExp alone printed not its own section: $(cat "$work/said")"
cmp -s "$work/page-before" "$work/$page" || fail "a run of dExp alone changed $page"
grep -qx ' "only": "dExp",' "$(ls "$work"/tools/reports/records/old-*.json | tail -1)" ||
  fail "the run of dExp alone was recorded as one of the whole list"
old_commits --check || fail "after a run of dExp alone the check fails"

# A run of one form whose new figures sort its row ahead of another's: the figures named are its
# own row's, not those of the row that stood where it now stands.
{ echo "$method"; form "sExp HA" 1 1.0 1.40 0.99 1.0 1.0; } |
  record_beside old "./dev bench old sExp" --only sExp --beside 1234567 ||
  fail "a run of sExp beside 1234567: $(cat "$work/said")"
grep -qE "^$page:[0-9]+: sExp HA: .*1\.01 -> 1\.40\$" "$work/said" &&
  ! grep -qE "^$page:[0-9]+: [sd]Exp HA: .*-> .*[sd]Exp" "$work/said" ||
  fail "a run of sExp alone, its row sorted first, named not its own figures: $(cat "$work/said")"
cmp -s "$work/page-before" "$work/$page" || fail "a run of sExp alone changed $page"

# A table's row whose figures each move to one that another of its cells gave: each is named beside
# the figure of its own cell, and no other.
python3 -B - "$work/tools/reports" >"$work/said" 2>&1 <<'PYTHON' || fail "moved figures: $(cat "$work/said")"
import sys
sys.path.insert(0, sys.argv[1])
from figures import moved_figures
head = "# Forms\n\n| | 4096 | 4096 strided | 10^6 | 10^6 strided |\n|---|---|---|---|---|\n"
print(*moved_figures("page", head + "| mean | 1.015 | 1.012 | 1.000 | 1.012 |\n",
                     head + "| mean | 1.000 | 1.034 | 0.996 | 1.020 |\n"), sep="\n")
PYTHON
named=$(sed -E 's/^(page:[0-9]+): mean: .* ([0-9.]+ -> [0-9.]+)$/\1: \2/' "$work/said")
[[ $named == "$(printf 'page:5: %s\n' '1.015 -> 1.000' '1.012 -> 1.034' '1.000 -> 0.996' \
  '1.012 -> 1.020')" ]] ||
  fail "a row whose figures move to those of other cells named $(cat "$work/said")"

# A log that gives a form twice in one run, as one written by two runs at once does, is refused:
# nothing is recorded and the page stays as it was. A record that does so fails the check.
records_before=$(ls "$work"/tools/reports/records)
{ echo "$method"; form "sExp HA" 1 1.0 1.0 1.0 1.0 1.0; form "dExp HA" 1 1.1 1.08 1.0 1.0 1.0
  form "sExp HA" 1 1.0 1.5 1.0 1.0 1.0; } |
  record_beside old "./dev bench old" --beside 1234567 &&
  fail "a log that gives sExp HA twice was recorded: $(cat "$work/said")"
grep -qF "gives sExp HA in run 1 twice" "$work/said" ||
  fail "a log that gives sExp HA twice was refused without naming it: $(cat "$work/said")"
[[ $(ls "$work"/tools/reports/records) == "$records_before" ]] &&
  cmp -s "$work/page-before" "$work/$page" ||
  fail "a log that gives sExp HA twice left a record or changed $page"
oldest=$(ls "$work"/tools/reports/records/old-*.json | head -1)
cp "$oldest" "$work/record-before"
sed -i '0,/^  {"form": "dExp HA"/s//  {"form": "sExp HA"/' "$oldest"
said=$(old_commits --check 2>&1) && fail "a record that gives sExp HA twice passed the check"
grep -qF "$(basename "$oldest") gives sExp HA in run 1 twice" <<<"$said" ||
  fail "a record that gives sExp HA twice failed the check without naming it: $said"
cp "$work/record-before" "$oldest"
for kind in old shifted aligned; do earlier_format "$kind" old_commits.py; done

# A figure of the section changed by hand fails the check, which names the page.
sed -i 's/^| dExp HA | 1.10 | 1.08 |/| dExp HA | 1.10 | 1.03 |/' "$work/$page"
said=$(old_commits --check 2>&1) && fail "a figure changed by hand passed the check"
grep -qF "$page" <<<"$said" || fail "a figure changed by hand failed the check without naming $page"
cp "$work/page-before" "$work/$page"

# A run beside the shifted build in which a form moves in both runs fails, naming it, and writes
# its section all the same.
{ echo "$method"; form "sExp HA" 1 1.0 1.08 1.0 1.0 1.0; form "dExp HA" 1 1.0 1.0 1.0 1.0 1.0
  form "sExp HA" 2 1.0 1.07 1.0 1.0 1.0; } |
  record_beside shifted "./dev bench shifted" --beside 48 &&
  fail "a form that moved in both runs passed: $(cat "$work/said")"
grep -q "in both runs: sExp HA" "$work/said" && in_page "and of those these in the second as well: sExp HA" ||
  fail "a form that moved in both runs was not named: $(cat "$work/said")"
old_commits --check || fail "after a failing run beside the shifted build the check fails"

# A run that judges the short strided call too, with code half a page and a line ahead: a form
# whose strided call of 63 moves by more than the short bar in both runs fails, and the run writes
# a section of its own beside that of 48 bytes.
short_method=${method%\}\}}', "short moves": true}}'
{ echo "$short_method"; form "sExp HA" 1 1.3 1.0 1.0 1.0 1.0; form "dExp HA" 1 1.15 1.0 1.0 1.0 1.0
  form "sExp HA" 2 1.25 1.0 1.0 1.0 1.0; } |
  record_beside shifted "ZEB_CODE_AHEAD=2096 ./dev bench shifted" --beside 2096 &&
  fail "a form whose short call moved in both runs passed: $(cat "$work/said")"
grep -q "in both runs: sExp HA\$" "$work/said" &&
  in_page "## Beside the same module with 2096 bytes of code linked ahead of it" &&
  in_page "## Beside the same module with 48 bytes of code linked ahead of it" &&
  in_page "or by more than 20 % in a strided call of 63, are timed again" &&
  in_page "| sExp HA | 1.30 |" && ! in_page "| dExp HA | 1.15 |" ||
  fail "a run beside 2096 bytes ahead judged not the short call or wrote not its section: $(cat "$work/said")"
old_commits --check || fail "after a run beside 2096 bytes ahead the check fails"

# A run of one form beside the shifted build prints the section of its own forms, not that of the
# whole run that it is set beside, and moves no page.
cp "$work/$page" "$work/page-before"
{ echo "$method"; form "dExp HA" 1 1.0 1.01 1.0 1.0 1.0; } |
  record_beside shifted "./dev bench shifted dExp" --only dExp --beside 48 ||
  fail "a run of dExp beside the shifted build: $(cat "$work/said")"
grep -qF "Of the 1 form, 0 move so in the first run" "$work/said" &&
  grep -qF 'from 1 run of `./dev bench shifted dExp`' "$work/said" &&
  ! grep -qF "Of the 2 forms" "$work/said" ||
  fail "a run of dExp beside the shifted build printed not its own section: $(cat "$work/said")"
cmp -s "$work/page-before" "$work/$page" || fail "a run of dExp beside the shifted build changed $page"

# The forms that `./dev bench aligned` times are those of the files that zeb_loops_aligned_to
# names, each setting's gain their time without it over their time with it. A filter that chooses
# none of them is refused, naming each file and its functions.
entry=$(grep -rhoE -m1 'zeb_loops_aligned_to\([0-9]+ +[a-z_]+\.cpp' "$source/src" | head -1 |
  sed 's/.* //')
function=$(old_commits --filter | grep -oE '[sd][A-Z][A-Za-z]+' | head -1)
filter=$(old_commits --filter sExp) &&
  fail "a filter of no form of the entries' files passed: $filter"
[[ $filter == "no form of a file that zeb_loops_aligned_to names matches sExp; it takes the forms of"* &&
  $filter == *"/$entry ("* && $filter == *"$function"* ]] ||
  fail "a filter of no form of the entries' files said $filter"
if [[ -n $entry ]]; then
  { echo "$method"; form "$function HA" 1 1.0 0.8 1.0 1.0 1.0; form "$function HA" 2 1.0 0.5 1.0 1.0 1.0; } |
    record_beside aligned "./dev bench aligned" || fail "a run of ./dev bench aligned: $(cat "$work/said")"
  in_page "| $function HA | 1.25 | 1.00 | 1.00 | 1.00 |" && in_page "| $function HA, again | 2.00 |" ||
    fail "a run of ./dev bench aligned wrote not its section: $(cat "$work/said")"
  old_commits --check || fail "after a run of ./dev bench aligned the check fails"
  # A run of one function's forms gives the section of its own file, and says of no other function
  # of that file that no benchmark times it.
  { echo "$method"; form "$function HA" 1 1.0 0.5 1.0 1.0 1.0; } |
    record_beside aligned "./dev bench aligned $function" --only "$function" ||
    fail "a run of ./dev bench aligned $function: $(cat "$work/said")"
  grep -qF "| $function HA | 2.00 | 1.00 | 1.00 | 1.00 |" "$work/said" &&
    ! grep -qF "No benchmark times" "$work/said" ||
    fail "a run of ./dev bench aligned $function printed not its own section: $(cat "$work/said")"
fi

# A run beside an old commit that keeps the second run of the forms it times again apart: a shape is
# slower only where both runs put it above its bar, the second run's figures are shown beside the
# first's, and the run names each such shape.
second_run=${method%\}\}}', "second run": true}}'
{ echo "$second_run"; form "sExp HA" 1 1.0 1.08 0.99 1.0 1.0; form "dExp HA" 1 1.25 1.09 1.0 1.0 1.0
  routine_form "weighted variance" 1 4x10^5 1.08 16x10^5 1.01
  routine_form "covariance" 1 4x10^5 1.07
  form "sExp HA" 2 1.0 1.02 1.0 1.0 1.0; form "dExp HA" 2 1.1 1.07 1.0 1.0 1.0
  routine_form "weighted variance" 2 4x10^5 1.06 16x10^5 1.0
  routine_form "covariance" 2 4x10^5 1.03; } |
  record_beside old "./dev bench old" --beside 7654321 || fail "a run beside 7654321: $(cat "$work/said")"
in_page "Of the 2 forms, 1 takes more than 1.05 times the old time in some call of 4096 or 10^6 elements in both runs, and 0 more than 1.2" &&
  in_page "| dExp HA, again | 1.10 | 1.07 | 1.00 | 1.00 | 1.00 |" &&
  in_page "of the 2 routines, 1 takes more than 1.05 times the old time at some size in both runs" &&
  in_page "| weighted variance | 4x10^5 | 1.080 | 1.080 | 1.080 | 1.060 |" &&
  in_page "| covariance | 4x10^5 | 1.070 | 1.070 | 1.070 | 1.030 |" &&
  grep -qF "Slower than the old module in both runs: dExp HA at 4096 (1.090, again 1.070) and weighted variance at 4x10^5 (1.080, again 1.060)" "$work/said" ||
  fail "a run beside 7654321 with a second run judged not by both runs: $(cat "$work/said")"
old_commits --check || fail "after a run beside 7654321 with a second run the check fails"
exit $((failures > 0))
