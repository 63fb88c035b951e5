#!/usr/bin/env bash
# Holds the speed figures of the README and of docs/ to the records in tools/reports/records, and
# shows that the check sees a figure that the records do not give: in a copy of the pages and the
# reports, a guide's figure changed, and then its whole sentence gone, must each fail the check and
# be named.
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
exit $((failures > 0))
