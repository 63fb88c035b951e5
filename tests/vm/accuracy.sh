#!/usr/bin/env bash
# accuracy.sh SOURCE WORK C_COMPILER TEST_PROGRAM...
# Holds every vector function that the headers declare to its accuracy row in the test programs,
# which is what the sweep measures, and to its figures on docs/accuracy.md, and those figures to the
# kernels' statements and the worst arguments (tools/reports/accuracy.py --check). Then shows on a
# copy that the check fails and names the function: one declared with neither a row nor figures, one
# whose row is gone while its figures and statements stay, and one whose figures are gone; and that
# it names a figure of correct bits rounded up from its worst argument's error, one without a worst
# argument, and vm.h's bits of double Ln's enhanced performance above the page's; and that measuring
# again at the stated arguments raises a figure rounded down, wherever it stands. Last, on the logs
# of sweeps: a figure in ulps is written rounded up, one of correct bits rounded down, and the
# sections that other tools write after the tables stay; one below half the bits in enhanced
# performance is named in the vector guide's sentence on those functions; a figure that the aimed
# search raised, published without a worst argument at that figure, fails the check after the page
# is written, naming it and the case to add, whose figure is the printed error to the hundredths
# that the worst arguments hold; a log in which a sweep failed writes nothing; and the
# report of a failed sweep is told last, with its accuracy, error and bound.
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
mkdir -p "$work/src" "$work/tests/vm"
cp -r "$source/src/vm" "$work/src/"
cp -r "$source/tests/vm/worst" "$source/tests/vm/sweep_costs" "$work/tests/vm/"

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
cp "$source/docs/accuracy.md" "$source/docs/writing-a-kernel.md" "$source/docs/vector.md" \
  "$work/docs/"

# Double ErfInv EP's 26.07 bits rounded to the nearest tenth, on the page and in its kernel's file
# alike: its worst argument's error in ulps gives 26.0 bits, which the check names.
kernel=src/vm/erf/erf_inv.cpp
sed -i 's/^\(| ErfInv |.*\)| 26\.0 bits |/\1| 26.1 bits |/' "$work/docs/accuracy.md"
sed -i 's/^\(\/\/   dErfInv EP\) 26\.0 bits/\1 26.1 bits/' "$work/$kernel"
! cmp -s "$source/docs/accuracy.md" "$work/docs/accuracy.md" &&
  ! cmp -s "$source/$kernel" "$work/$kernel" || fail "no figure of double ErfInv EP to round up"
rounded="dErfInv EP 26.1 bits at (-0x1.ffffffffffc51p-2), where the worst case of"
rounded+=" worst_arguments_test.cpp is 26.0 bits"
expect_named "double ErfInv EP rounded up to 26.1 bits" "$rounded" -- "${programs[@]}"
cp "$source/docs/accuracy.md" "$work/docs/"
cp "$source/$kernel" "$work/$kernel"

# Float Sinpi HA's 0.51, an error of 0.5004, written 0.50 on the page, in its kernel's file and in
# its worst argument, as rounding to the nearest thousandth first gave it: measured again at the
# stated argument, it is 0.51 in all three.
kernel=src/vm/trig/sinpi.cpp
sed -i 's/^\(| Sinpi | \)0\.51 |/\10.50 |/' "$work/docs/accuracy.md"
sed -i 's/^\(\/\/   sSinpi HA\) 0\.51/\1 0.50/' "$work/$kernel"
sed -i 's/\({VM(sSinpi), mpfr_sinpi, ARQ_SLOT_HA, {0x1.bef812p-2}, \)0\.51}/\10.50}/' \
  "$work/tests/vm/worst/worst_arguments_test.cpp"
said=$(python3 -B "$work/tools/reports/accuracy.py" --restate "${programs[@]}" --compiler "$cc" 2>&1) ||
  fail "measuring float Sinpi again failed: $said"
grep -qF "sSinpi HA: 0.50 to 0.51" <<<"$said" &&
  cmp -s "$source/docs/accuracy.md" "$work/docs/accuracy.md" &&
  cmp -s "$source/$kernel" "$work/$kernel" &&
  cmp -s "$source/tests/vm/worst/worst_arguments_test.cpp" \
    "$work/tests/vm/worst/worst_arguments_test.cpp" ||
  fail "measuring float Sinpi HA again at 0.50 did not give back 0.51 everywhere: $said"

# A figure given as correct bits without its worst argument, which alone holds how its bits were
# rounded.
worst=tests/vm/worst/worst_arguments_test.cpp
sed -i '/{VM(dErfcInv), kErfcInvReference, ARQ_SLOT_EP,/d' "$work/$worst"
unheld="dErfcInv EP 26.0 bits: the page gives it as correct bits, and"
unheld+=" tests/vm/worst/worst_arguments_test.cpp holds no worst argument of dErfcInv EP"
expect_named "double ErfcInv EP without its worst argument" "$unheld" -- "${programs[@]}"
cp "$source/$worst" "$work/$worst"

# vm.h giving double Ln's enhanced performance a tenth of a bit more than the page.
sed -i 's/_arqdLn_26 has only 20\.5 correct bits/_arqdLn_26 has only 20.6 correct bits/' \
  "$work/include/zeb/vm.h"
! cmp -s "$source/include/zeb/vm.h" "$work/include/zeb/vm.h" || fail "no bits of _arqdLn_26 in vm.h"
expect_named "vm.h's bits of _arqdLn_26 above the page's" "include/zeb/vm.h: _arqdLn_26 has 20.6 \
correct bits, where the page gives dLn EP 20.5 bits" -- "${programs[@]}"
cp "$source/include/zeb/vm.h" "$work/include/zeb/vm.h"

# A sweep that lowers double ErfInv EP to its worst argument's 26.07 bits writes 26.0 bits.
said=$({ echo "dErfInv worst EP 63803317.76 at (-0x1.ffffffffffc51p-2)"
  errors="LA 1.96 HA 0.51 EP 63803317.76"
  echo "dErfInv      ulp: $errors strided: $errors dense"; } |
  python3 -B "$work/tools/reports/accuracy.py" --lower --compiler "$cc" 2>&1) ||
  fail "a sweep of double ErfInv at its worst argument failed: $said"
grep -qE '^\| ErfInv \|.*\| 26\.0 bits \| ◆ \|$' "$work/docs/accuracy.md" ||
  fail "a sweep of double ErfInv at 26.07 bits wrote $(grep '^| ErfInv |' "$work/docs/accuracy.md")"
# It keeps the section that tools/reports/rounding.py writes after the tables, as it stands.
sed -n '/^<!-- Written by tools\/reports\//,$p' "$source/docs/accuracy.md" >"$work/others"
[[ -s $work/others ]] && tail -n "$(wc -l <"$work/others")" "$work/docs/accuracy.md" |
  cmp -s - "$work/others" || fail "a sweep of double ErfInv changed the sections of other tools"
cp "$source/docs/accuracy.md" "$work/docs/"

# A sweep that finds double ErfInv EP at 25.0 bits, below half the bits, names it beside double Ln
# in the vector guide's sentence on the functions that keep fewer.
{ echo "dErfInv worst EP 134217728 at (-0x1.ffffffffffc51p-2)"
  errors="LA 1.96 HA 0.51 EP 134217728"
  echo "dErfInv      ulp: $errors strided: $errors dense"; } |
  python3 -B "$work/tools/reports/accuracy.py" --lower --compiler "$cc" >/dev/null 2>&1
grep -qF "fewer than half the bits in double Ln (20.5 bits) and ErfInv (25.0 bits);" \
  "$work/docs/vector.md" ||
  fail "a sweep of double ErfInv at 25.0 bits left the vector guide saying: $(grep -A1 \
    'fewer than half' "$work/docs/vector.md")"
cp "$source/docs/accuracy.md" "$source/docs/vector.md" "$work/docs/"

# sweep_log [WORDS]: the lines of a sweep of double Atan2 that found its page's high-accuracy
# figure, at the argument that its kernel's file states, with WORDS after that argument.
sweep_log() {
  local at="0x1.dcf66daa172dap+0, -0x1.31424c86dbeb1p+0"
  printf 'dAtan2 worst HA 0.75 at (%s)%s\n' "$at" "${1:-}"
  echo "dAtan2       ulp: LA 0 HA 0.75 EP 0 strided: LA 0 HA 0.75 EP 0 dense"
}
written() { python3 -B "$work/tools/reports/accuracy.py" --compiler "$cc" 2>&1; }
said=$(sweep_log | written) || fail "a sweep of double Atan2 that moved nothing failed: $said"
# Errors are rounded up to hundredths from their shortest digits: 0.75008 is written 0.76.
sweep_log | sed 's/HA 0\.75/HA 0.75008/g' | written >/dev/null
grep -qE '^\| Atan2 \|([^|]*\|){4} 0\.76 \|' "$work/docs/accuracy.md" ||
  fail "a sweep of double Atan2 HA at 0.75008 wrote $(grep '^| Atan2 |' "$work/docs/accuracy.md")"
cp "$source/docs/accuracy.md" "$work/docs/"
said=$(sweep_log ", raised by the aimed search from 0.7" | written) &&
  fail "a figure raised by the aimed search without a worst argument passed"
raised="dAtan2 HA 0.75: the sweep's aimed search raised it from 0.7, at (0x1.dcf66daa172dap+0,"
raised+=" -0x1.31424c86dbeb1p+0), and tests/vm/worst/worst_arguments_test.cpp holds no worst"
grep -qF "$raised argument of dAtan2 HA" <<<"$said" ||
  fail "a figure raised by the aimed search without a worst argument was not named: $said"

# Double Atan2 LA raised above the worst arguments that the test holds of it: named, with the case
# to add as the page writes its figure.
at="-0x1.1988831e3ccc8p+2, 0x1.1957d20d5336cp+2"
said=$({ printf 'dAtan2 worst LA 4.4463 at (%s), raised by the aimed search from 2.6\n' "$at"
  echo "dAtan2       ulp: LA 4.4463 HA 0 EP 0 strided: LA 4.4463 HA 0 EP 0 dense"; } | written) &&
  fail "a figure raised by the aimed search above its worst arguments passed"
raised="worst argument of dAtan2 LA at that figure: add {VM(dAtan2), REFERENCE, ARQ_SLOT_LA,"
grep -qF "$raised {$at}, 4.45}" <<<"$said" ||
  fail "a figure raised above its worst arguments was not named: $said"
cp "$source/docs/accuracy.md" "$work/docs/"

# The case to add takes the error that the sweep printed whole to the hundredths that vm_worst
# holds a case to, beyond 100 ulp too, where the page gives bits.
for printed_and_advised in 2369.0260479112994:2369.03 2920678.2871:2920678.29 \
  4762.275673399099:4762.28; do
  printed=${printed_and_advised%:*} advised=${printed_and_advised#*:}
  said=$({ printf 'dAtan2 worst LA %s at (%s), raised by the aimed search from 3\n' "$printed" "$at"
    echo "dAtan2       ulp: LA $printed HA 0 EP 0 strided: LA $printed HA 0 EP 0 dense"; } |
    written)
  grep -qF "ARQ_SLOT_LA, {$at}, $advised}" <<<"$said" ||
    fail "a worst error of $printed was not advised as $advised: $said"
  cp "$source/docs/accuracy.md" "$work/docs/"
done

cp "$work/docs/accuracy.md" "$work/page-before"
said=$({ sweep_log; echo "[  FAILED  ] DISABLED_Sweep.dAtan2 (5 ms)"; } | sed 's/HA 0.75/HA 0.99/' |
  written) && fail "a log in which double Atan2's sweep failed was taken"
grep -qF "The sweeps of dAtan2 failed: nothing is written" <<<"$said" &&
  cmp -s "$work/page-before" "$work/docs/accuracy.md" ||
  fail "a log in which double Atan2's sweep failed changed the page or said: $said"

# GoogleTest's report of a sweep that failed on its row's bound, as the harness says it, and no
# report of a sweep that ended before writing one.
mkdir -p "$work/sweeps"
bound="dAtan2 HA: 1.2 ulp, above the row's bound of 1 ulp, at (0x1p+0 = 1, 0x1p+0 = 1), which"
bound+=" gives (0x1.9p-1 = 0.78)"
expected="Expected: (errors[i].error) <= (bound), actual: 1.2 vs 1"
cat >"$work/sweeps/dAtan2.json" <<JSON
{"testsuites": [{"name": "DISABLED_Sweep", "testsuite": [{"name": "dAtan2", "failures": [
  {"failure": "tests/support/vm_errors.cpp:458\\n$expected\\n$bound", "type": ""}]}]}]}
JSON
said=$(python3 -B "$work/tools/reports/accuracy.py" --failed "$work/sweeps" dAtan2 sAtan2 2>&1) &&
  fail "the report of a failed sweep passed"
[[ $(head -1 <<<"$said") == "The sweep of dAtan2, sAtan2 failed, and wrote nothing"* &&
  $(tail -1 <<<"$said") == "sAtan2: its sweep ended before GoogleTest wrote"* ]] &&
  grep -qxF "  $bound" <<<"$said" ||
  fail "the reports of failed sweeps were told as: $said"
exit $((failures > 0))
