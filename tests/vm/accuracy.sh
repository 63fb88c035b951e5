#!/usr/bin/env bash
# accuracy.sh SOURCE WORK C_COMPILER TEST_PROGRAM...
# Holds every vector function that the headers declare to its accuracy row in the test programs,
# which is what the sweep measures, and to its figures on docs/accuracy.md, and those figures to the
# kernels' statements and the worst arguments (tools/reports/accuracy.py --check). Then shows on a
# copy that the check fails and names the function: one declared with neither a row nor figures, one
# whose row is gone while its figures and statements stay, and one whose figures are gone.
set -uo pipefail
source=$1 work=$2 cc=$3
shift 3
programs=("$@")
failures=0

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

check() { python3 -B "$1/tools/reports/accuracy.py" --check --compiler "$cc" --tests "${@:2}"; }

check "$source" "${programs[@]}" || fail "the headers, the accuracy rows and the page disagree"

rm -rf "$work"
mkdir -p "$work/tools" "$work/docs"
cp -r "$source/include" "$source/README.md" "$work/"
cp "$source/docs/accuracy.md" "$work/docs/"
cp -r "$source/tools/reports" "$work/tools/"
ln -s "$source/src" "$work/src"
ln -s "$source/tests" "$work/tests"

# expect_named WHAT COMPLAINT... -- PROGRAM...: the check fails on the copy, saying each complaint.
expect_named() {
  local what=$1 complaints=() said complaint
  shift
  while [[ $1 != -- ]]; do complaints+=("$1") && shift; done
  shift
  if said=$(check "$work" "$@" 2>&1); then
    fail "$what passed the check"
    return
  fi
  for complaint in "${complaints[@]}"; do
    grep -qF -- "$complaint" <<<"$said" || fail "$what failed the check without \"$complaint\": $said"
  done
}

sed -i 's|^ZEB_END_DECLS|ZEB_VM_REAL(ZEB_VM_UNARY, Unmeasured)\n&|' "$work/include/zeb/vm.h"
expect_named "a function declared with no accuracy row and no figures" \
  "sUnmeasured is declared in include/zeb, and no accuracy row measures it" \
  "dUnmeasured is declared in include/zeb, and accuracy.md gives it no figures" -- "${programs[@]}"
cp "$source/include/zeb/vm.h" "$work/include/zeb/vm.h"

# The program that holds double Exp's row, as if its row were gone.
without_row=()
for program in "${programs[@]}"; do
  if [[ ${program##*/} == test_vm_explog ]]; then
    printf '#!/bin/sh\n"%s" "$@" | grep -vx "  dExp"\n' "$program" >"$work/test_vm_explog"
    chmod +x "$work/test_vm_explog"
    program=$work/test_vm_explog
  fi
  without_row+=("$program")
done
expect_named "double Exp with its figures and statements, and no accuracy row" \
  "dExp is declared in include/zeb, and no accuracy row measures it" -- "${without_row[@]}"

# Double Exp's row of the page with its figures gone, as if it had never been swept.
sed -i 's/^\(| Exp | [^|]*|[^|]*|[^|]*| ● |\).*/\1 | | | | |/' "$work/docs/accuracy.md"
! cmp -s "$source/docs/accuracy.md" "$work/docs/accuracy.md" || fail "no row of double Exp to empty"
expect_named "double Exp without figures" \
  "dExp is declared in include/zeb, and accuracy.md gives it no figures" -- "${programs[@]}"
exit $((failures > 0))
