#!/usr/bin/env bash
# linkage.sh OBJDUMP DLL SHARED_LIBRARY
# The DLL must export what the Linux module does, and need only the system's libraries at load.
set -euo pipefail
headers=$("$1" --private-headers "$2")

diff --unified=0 --label linux --label windows \
  <(nm --dynamic --defined-only --format=just-symbols "$3" | sort) \
  <(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t.*[] ]//p' <<<"$headers" | sort)

diff --unified=0 --label allowed --label imported \
  <(printf '%s\n' KERNEL32.dll msvcrt.dll) <(sed -n 's/^\tDLL Name: //p' <<<"$headers" | sort)
