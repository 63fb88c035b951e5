#!/usr/bin/env bash
# reference.sh SOURCE WORK C_COMPILER LIBRARY...
# Holds docs/reference.md to the headers, the accuracy page and the libraries' exports, and shows
# that the check sees a function exported and not on the page, and one on the page and not exported.
# Holds the page to every comment and constant of the headers too, by carried.py, which reads them
# apart from the page's writer, and shows that it sees one of each dropped. Last, on a copy of the
# headers, the pages and the tools, the check names a function declared and left out of the table
# of families of docs/vector.md, and a name in it that is declared of the other kind alone.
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
# families WHAT COMPLAINT: the check of the copy in $work/copy, with vm.h and vector.md as they are
# there, fails saying COMPLAINT.
families() {
  local said
  said=$(python3 -B "$work/copy/tools/reports/reference.py" --check --compiler "$cc" 2>&1) &&
    fail "$1 passed the check"
  grep -qF "$2" <<<"$said" || fail "$1 failed the check without saying \"$2\": $said"
}
rm -rf "$work" && mkdir -p "$work/copy/tools"
cp -r "$source/include" "$source/docs" "$source/README.md" "$work/copy/"
cp -r "$source/tools/reports" "$work/copy/tools/"
sed -i 's|^ZEB_END_DECLS|ZEB_VM_REAL(ZEB_VM_UNARY, Unlisted)\n&|' "$work/copy/include/zeb/vm.h"
families "a function declared and left out of the families" \
  "docs/vector.md: sUnlisted and dUnlisted are declared in include/zeb, and no real row of the table of families names Unlisted"
cp "$source/include/zeb/vm.h" "$work/copy/include/zeb/vm.h"
sed -i '/^| complex |/ s/, Sinh,/, Sinh, Erf,/' "$work/copy/docs/vector.md"
families "a real function named among the complex ones" \
  "docs/vector.md: the table of families names Erf among the complex functions, which include/zeb does not declare"
exit $((failures > 0))
