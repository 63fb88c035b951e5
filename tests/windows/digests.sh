#!/usr/bin/env bash
# digests.sh WINE PROGRAM LINUX_PROGRAM
# The DLL must give what the Linux module gives, bit for bit.
set -euo pipefail
digests() { "$@" | tr -d '\r' | grep '^digest ' | sort; }

linux=$(digests "$3")
windows=$(digests "$1" "$2")
# Two programs that print nothing would agree.
[[ -n $linux ]] || { echo "$3 printed no digests"; exit 1; }
diff --unified=0 --label linux --label windows <(echo "$linux") <(echo "$windows")
