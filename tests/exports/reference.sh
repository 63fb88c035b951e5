#!/usr/bin/env bash
# reference.sh SOURCE WORK C_COMPILER LIBRARY...
# Holds docs/reference.md to the headers, the accuracy page and the libraries' exports, and shows
# that the check sees a function exported and not on the page, and one on the page and not exported.
set -uo pipefail
source=$1 work=$2 cc=$3
shift 3
libraries=("$@")
failures=0
check=("$source/tools/reports/reference.py" --check --compiler "$cc")

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

python3 -B "${check[@]}" "${libraries[@]}" ||
  fail "docs/reference.md differs from what it stands for"

# expect_named WHAT SED-SCRIPT COMPLAINT: the check fails on a copy of the page so changed, and
# names the export in the complaint.
expect_named() {
  rm -rf "$work"
  mkdir -p "$work"
  sed "$2" "$source/docs/reference.md" >"$work/reference.md"
  ! cmp -s "$source/docs/reference.md" "$work/reference.md" ||
    { fail "$1: the change found nothing to change"; return; }
  local said
  if said=$(python3 -B "${check[@]}" --page "$work/reference.md" "${libraries[@]}" 2>&1); then
    fail "$1 passed the check"
  elif ! grep -qF "$3" <<<"$said"; then
    fail "$1 failed the check without saying \"$3\": $said"
  fi
}

expect_named "a row gone" '/^| `_arqdPowx` /d' "_arqdPowxI_26 is exported, and not on the page"
expect_named "a function that is not exported" \
  's/`_arqsAdd` `_arqsAdd_21`/`_arqsAdd` `_arqsAdd_21` `_arqsAdd_3`/' \
  "_arqsAdd_3 is on the page, and not exported"
expect_named "a declaration gone" '/^QlxStatus __qlxSkipAheadStream(/d' \
  "__qlxSkipAheadStream is exported, and not on the page"
exit $((failures > 0))
