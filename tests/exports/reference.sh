#!/usr/bin/env bash
# reference.sh SOURCE WORK C_COMPILER LIBRARY...
# Holds docs/reference.md to the headers, the accuracy page and the libraries' exports, and shows
# that the check sees a function exported and not on the page, and one on the page and not exported.
# Holds the page to every comment and constant of the headers too, by carried.py, which reads them
# apart from the page's writer, and shows that it sees one of each dropped.
set -uo pipefail
source=$1 work=$2 cc=$3
shift 3
libraries=("$@")
failures=0
check=("$source/tools/reports/reference.py" --check --compiler "$cc" "${libraries[@]}" --page)
carried=("$(dirname "$0")/carried.py" "$source/include")

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

python3 -B "${check[@]}" "$source/docs/reference.md" ||
  fail "docs/reference.md differs from what it stands for"
python3 -B "${carried[@]}" "$source/docs/reference.md" ||
  fail "docs/reference.md lacks a comment or a constant of the headers"

# expect_named WHAT SED-SCRIPT COMPLAINT [CHECK...]: the check, the reference's unless another is
# given, fails on a copy of the page so changed, and says COMPLAINT.
expect_named() {
  local what=$1 script=$2 complaint=$3
  shift 3
  local run=("$@")
  ((${#run[@]})) || run=("${check[@]}")
  rm -rf "$work"
  mkdir -p "$work"
  sed "$script" "$source/docs/reference.md" >"$work/reference.md"
  ! cmp -s "$source/docs/reference.md" "$work/reference.md" ||
    { fail "$what: the change found nothing to change"; return; }
  local said
  if said=$(python3 -B "${run[@]}" "$work/reference.md" 2>&1); then
    fail "$what passed the check"
  elif ! grep -qF "$complaint" <<<"$said"; then
    fail "$what failed the check without saying \"$complaint\": $said"
  fi
}

expect_named "a row gone" '/^| `_arqdPowx` /d' "_arqdPowxI_26 is exported, and not on the page"
expect_named "a function that is not exported" \
  's/`_arqsAdd` `_arqsAdd_21`/`_arqsAdd` `_arqsAdd_21` `_arqsAdd_3`/' \
  "_arqsAdd_3 is on the page, and not exported"
expect_named "a declaration gone" '/^QlxStatus __qlxSkipAheadStream(/d' \
  "__qlxSkipAheadStream is exported, and not on the page"
expect_named "a line of a comment gone" '/^a 64-bit state, and 64-bit cells unless/d' \
  'no comment "The searches by name, without a task or threads' "${carried[@]}"
expect_named "a comment of a type's member gone" '/The most threads that a loop may use/d' \
  'no comment "The most threads that a loop may use." of core.h' "${carried[@]}"
expect_named "a constant gone" '/^enum { FIT_NARROW_CELLS = 2 };$/d' \
  'no constant "FIT_NARROW_CELLS = 2" of fit.h' "${carried[@]}"
expect_named "a constant changed" 's/QLX_SS_METHOD_RUNNING = 0x2,/QLX_SS_METHOD_RUNNING = 0x3,/' \
  'no constant "QLX_SS_METHOD_RUNNING = 0x2" of stats.h' "${carried[@]}"
exit $((failures > 0))
