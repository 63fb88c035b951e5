#!/usr/bin/env bash
# digests.sh WINE PROGRAM LINUX_PROGRAM
# The DLL must give what the Linux module gives: bit for bit where the program prints a digest, and
# within the ulps that a line states where it prints the values themselves (agree.py).
set -euo pipefail
results() { "$@" | tr -d '\r' | grep -E '^(digest|within) ' | sort; }

# Kept beside the build for a look after a failure.
program=$(basename "$3")
results "$3" >"$program.linux.txt"
results "$1" "$2" >"$program.windows.txt"
/usr/bin/python3 -B "$(dirname "$0")/agree.py" "$program".{linux,windows}.txt
