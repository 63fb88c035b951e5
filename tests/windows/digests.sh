#!/usr/bin/env bash
# digests.sh WINE PROGRAM LINUX_PROGRAM [THREADS...]
# The DLL must give what the Linux module gives: bit for bit where the program prints a digest, and
# within the figure that a line names where it prints the values themselves (agree.py). Given thread
# counts, both systems run the program once at each, as OMP_NUM_THREADS says, and each line's name
# gains the count after an @. With ZEB_LINUX_CORE naming a folder, the Linux program runs on the
# core found there, and every line must be the same bit for bit.
set -euo pipefail
results() { "$@" | tr -d '\r' | grep -E '^(digest|within) '; }

counts=("${@:4}")
at_each_count() {
  ((${#counts[@]})) || { results "$@"; return; }
  local threads
  for threads in "${counts[@]}"; do
    OMP_NUM_THREADS=$threads results "$@" | sed -E "s/^([a-z]+ [^ ]+)/\1@$threads/"
  done
}

# Kept beside the build for a look after a failure.
program=$(basename "$3")
linux=(env)
exact=()
if [[ -n ${ZEB_LINUX_CORE:-} ]]; then
  linux=(env "LD_LIBRARY_PATH=$ZEB_LINUX_CORE")
  exact=(--exact)
  program+=.$(basename "$ZEB_LINUX_CORE")
fi
at_each_count "${linux[@]}" "$3" | sort >"$program.linux.txt"
at_each_count "$1" "$2" | sort >"$program.windows.txt"
/usr/bin/python3 -B "$(dirname "$0")/agree.py" "${exact[@]}" "$program".{linux,windows}.txt
