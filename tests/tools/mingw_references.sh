#!/usr/bin/env bash
# Runs tools/mingw-references with an apt-get of its own in the PATH, whose fetch of the sources
# fails as Debian's does for a package that its lists lack: the tool fails showing apt-get's own
# words, and keeps the prefix that it made marked as its own, which a second attempt clears. A
# prefix that holds a file of the caller's is refused, and the file kept, as is an empty folder that
# the caller made.
# usage: mingw_references.sh SOURCE WORK
set -uo pipefail
source=$1 work=$2
failures=0

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/bin"
cat >"$work/bin/apt-get" <<'APT'
#!/bin/sh
for word in "$@"; do
  [ "$word" != source ] && continue
  echo "E: Unable to find a source package for gmp" >&2
  exit 100
done
APT
chmod +x "$work/bin/apt-get"

# run PREFIX: the tool on the prefix, what it said in $work/said, and whether it failed.
run() { ! PATH="$work/bin:$PATH" "$source/tools/mingw-references" "$1" >"$work/said" 2>&1; }

run "$work/fresh" || fail "a fetch that failed passed: $(cat "$work/said")"
grep -qx "mingw-references: fetching the sources of gmp, mpfr4, mpclib3 and gsl failed:" \
  "$work/said" && grep -qx "E: Unable to find a source package for gmp" "$work/said" ||
  fail "a fetch that failed said: $(cat "$work/said")"
[[ -e $work/fresh/.made-by-mingw-references ]] || fail "the prefix that the tool made is unmarked"
touch "$work/fresh/left-by-an-attempt"
run "$work/fresh" && grep -qF "E: Unable" "$work/said" &&
  [[ ! -e $work/fresh/left-by-an-attempt ]] || fail "a second attempt kept the first's files or said: $(cat "$work/said")"

mkdir -p "$work/theirs" && echo mine >"$work/theirs/kept"
run "$work/theirs" || fail "a prefix of the caller's, not empty, was taken"
grep -qF "$work/theirs holds what this script did not make" "$work/said" ||
  fail "a prefix of the caller's was refused with: $(cat "$work/said")"
[[ $(cat "$work/theirs/kept" 2>/dev/null) == mine ]] &&
  [[ ! -e $work/theirs/.made-by-mingw-references ]] || fail "the caller's file in the prefix was not kept as it was"

mkdir -p "$work/empty"
run "$work/empty" && grep -qF "E: Unable" "$work/said" ||
  fail "an empty folder of the caller's was not taken: $(cat "$work/said")"
run "$work/empty" && [[ -d $work/empty ]] ||
  fail "a second attempt removed the caller's empty folder"
exit $((failures > 0))
