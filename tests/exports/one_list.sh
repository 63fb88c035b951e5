#!/usr/bin/env bash
# one_list.sh SOURCE WORK C_COMPILER CXX_COMPILER MODULE FRAME_TESTS
# The tests take their vector functions from the declarations of the headers, whatever macro makes
# them. In the build, every function whose dispatch tables the module exports with a strided form
# has its differential test in the frame's test program, which takes it from the same list as the
# limits test. In a copy of the headers, a function declared for double alone joins the list, and
# the list's code compiles with it, where it has the differential and the limits tests of every
# other; a function of a shape that no test knows fails that compilation, as does one without a
# strided form that is no copy of Pack or Unpack.
set -uo pipefail
source=$1 work=$2 cc=$3 cxx=$4 module=$5 frame_tests=$6
failures=0

fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

# "dExp" for the tables zeb_arq_kernel_dExp_ttab and zeb_arq_kernel_dExpI_ttab.
tables=$(nm --dynamic --defined-only --format=just-symbols "$module" |
  sed -n 's/^zeb_arq_kernel_\(.*\)_ttab$/\1/p' | sort)
with_strided=$(comm -12 <(sed 's/$/I/' <<<"$tables" | sort) <(echo "$tables") | sed 's/I$//' | sort)
differential=$("$frame_tests" --gtest_list_tests --gtest_filter='*Differential.ShortForm/*' |
  sed -n 's|^  ShortForm/\([^ ]*\).*|\1|p' | sort)
[[ $(wc -l <<<"$with_strided") -gt 200 ]] || fail "the module exports too few tables: $with_strided"
missing=$(comm -23 <(echo "$with_strided") <(echo "$differential") | paste -sd ' ')
[[ -z $missing ]] || fail "exported with no differential test: $missing"
unknown=$(comm -13 <(echo "$with_strided") <(echo "$differential") | paste -sd ' ')
[[ -z $unknown ]] || fail "a differential test of no exported function: $unknown"

# with_declaration DECLARATION: the headers, with it on one line at the end of vm.h, and their list.
with_declaration() {
  rm -rf "$work"
  mkdir -p "$work/generated/support"
  cp -r "$source/include" "$work/"
  sed -i "s|^ZEB_END_DECLS|${1//$'\n'/}\n&|" "$work/include/zeb/vm.h"
  python3 -B "$source/tools/reports/declarations.py" --compiler "$cc" --include "$work/include" \
    --tests-list "$work/generated/support/vm_functions.h"
}

# The list's code, as the tests build it, against the copy.
compiles() {
  "$cxx" -std=c++20 -fsyntax-only -I "$work/include" -I "$source/tests" -I "$work/generated" \
    "$source/tests/support/vm_exports.cpp" 2>"$work/errors"
}

with_declaration 'ZEB_VM_UNARY(d, double, ListedOnce)' ||
  fail "no list of the headers with dListedOnce"
grep -qx 'X(dListedOnce, 50, 26)' "$work/generated/support/vm_functions.h" ||
  fail "dListedOnce, declared for double alone, is not in the list"
! grep -q 'sListedOnce' "$work/generated/support/vm_functions.h" ||
  fail "the list has a float ListedOnce"
compiles || fail "the list does not compile with dListedOnce: $(head -5 "$work/errors")"

odd='ZEB_VM_DECLARE(d, OddShape, (int32_t n, const double* a, int32_t k, double* r),
  (int32_t n, const double* a, int32_t inca, int32_t k, double* r, int32_t incr))'
with_declaration "$odd" ||
  fail "no list of the headers with dOddShape"
grep -qx 'X(dOddShape, 50, 26)' "$work/generated/support/vm_functions.h" ||
  fail "dOddShape is not in the list"
! compiles || fail "a function of a shape that the tests do not know compiles into their list"
grep -q 'describe' "$work/errors" ||
  fail "the compiler's complaint names no describe(): $(head -5 "$work/errors")"

with_declaration 'ZEB_VM_DECLARE_WRAPPED(d, UnitAlone, (int32_t n, const double* a, double* r),
  (int32_t n, const double* a, double* r))' ||
  fail "no list of the headers with dUnitAlone"
grep -qx 'UNIT_ONLY(dUnitAlone, 50, 26)' "$work/generated/support/vm_functions.h" ||
  fail "dUnitAlone, without a strided form, is not in the list"
! compiles || fail "a function without a strided form compiles into the tests' list unseen"
grep -q 'without a strided form' "$work/errors" ||
  fail "the compiler's complaint does not say why: $(head -5 "$work/errors")"

exit $((failures > 0))
