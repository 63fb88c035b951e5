#!/usr/bin/env bash
# match_headers.sh COMPILER INCLUDE_FOLDER LIBRARY...
# Each public header must be strict C on its own, and together they must declare exactly what the
# libraries export.
set -euo pipefail
compiler=$1 include=$2
shift 2

for header in "$include"/zeb/*.h; do
  printf '#include <complex.h>\n#include "%s"\n' "$header" |
    "$compiler" -x c -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I "$include" -
done

# A declaration's name is the first word before a parenthesis or bracket, or else its last word.
declared() {
  printf '#include "%s"\n' "$include"/zeb/*.h | "$compiler" -x c -E -P -I "$include" - |
    tr '\n;' ' \n' | sed -n 's/.*visibility("default")))//p' |
    sed -E 's/\( *\* *const//; s/ *[[(].*//; s/.*[ *]//' | sort -u
}

exported() { nm --dynamic --defined-only --format=just-symbols "$@" | grep -v -e : -e '^$' | sort -u; }

diff --label declared <(declared) --label exported <(exported "$@") --unified=0
