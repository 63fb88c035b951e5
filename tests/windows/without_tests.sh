#!/usr/bin/env bash
# without_tests.sh SOURCE WORK
# The README's commands that build the DLLs alone run, in a copy of the checkout SOURCE made in
# WORK, as a reader would run them, and give the two DLLs with no tests, so that nothing needs
# GoogleTest, the references or Wine.
set -euo pipefail
source=$1 work=$2

# The lines of the README's shell block that names the toolchain file.
commands=$(awk '/^```/ { if (inside) { if (block ~ /mingw\.cmake/) printf "%s", block; inside = 0 }
                         else if ($0 ~ /^```(sh|bash)$/) { inside = 1; block = "" }; next }
                inside { block = block $0 "\n" }' "$source/README.md")
[[ -n $commands ]] || { echo "the README shows no commands with cmake/mingw.cmake"; exit 1; }

rm -rf "$work" && mkdir -p "$work/checkout"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/checkout" -xf -
echo "$commands"
(cd "$work/checkout" && bash -euo pipefail -c "$commands") >"$work/log" 2>&1 ||
  { cat "$work/log"; echo "the README's commands failed"; exit 1; }

# The folder is the one that the commands configure.
folder=$(sed -n 's/.* -B \([^ ]*\).*/\1/p' <<<"$commands" | head -1)
built=$work/checkout/$folder
for dll in zeb_kernel.dll zeb_core.2.dll; do
  [[ -f $built/bin/$dll ]] || { echo "no $dll in $built/bin"; exit 1; }
done
grep -qx 'ZEB_BUILD_TESTS:BOOL=OFF' "$built/CMakeCache.txt" && [[ ! -e $built/tests ]] ||
  { echo "$built was configured with the tests"; exit 1; }
