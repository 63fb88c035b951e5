#!/usr/bin/env bash
# Holds every figure with a unit in the README and docs/ to the report tool that wrote it, or to the
# constants that tools/reports/prose_figures.py names, and shows on a copy of the pages and the
# reports that the check fails on a figure that nothing holds, naming its page and line: one added
# to a guide's prose, and one of a report tool's sentences changed by hand.
# usage: prose.sh SOURCE WORK
set -uo pipefail
source=$1 work=$2
failures=0

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

python3 -B "$source/tools/reports/prose_figures.py" || fail "figures of the pages are held by nothing"

rm -rf "$work"
mkdir -p "$work/tools" "$work/tests/vm"
cp -r "$source/README.md" "$source/docs" "$work/"
cp -r "$source/tools/reports" "$work/tools/"
cp "$source/tests/vm/sweep_costs" "$work/tests/vm/"

# expect_named PAGE LINE WHAT SED-SCRIPT: the check fails on the page so changed, and names the page
# and the line.
expect_named() {
  cp "$source/$1" "$work/$1"
  sed -i "$4" "$work/$1"
  ! cmp -s "$source/$1" "$work/$1" || { fail "$3: the change found nothing to change"; return; }
  local said
  if said=$(python3 -B "$work/tools/reports/prose_figures.py" 2>&1); then
    fail "$3 passed the check"
  elif ! grep -qF "$1:$2: " <<<"$said"; then
    fail "$3 failed the check without naming $1:$2: $said"
  fi
  cp "$source/$1" "$work/$1"
}

line=$(grep -n -m1 'a pair some 256 pieces apart' "$source/docs/fitting.md" | cut -d: -f1)
expect_named docs/fitting.md "$line" "a figure added to a guide" \
  "${line}s/a pair some/a pair, in 3.5 ms, some/"
line=$(grep -n -m1 'with MT19937 and' "$source/docs/random.md" | cut -d: -f1)
expect_named docs/random.md "$line" "a report tool's figure changed by hand" \
  "${line}s/\([0-9]\) ms with MT19937/\19 ms with MT19937/"
exit $((failures > 0))
