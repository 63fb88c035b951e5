#!/usr/bin/env bash
# installed.sh SOURCE BUILD WORK VERSION LIBDIR
# Installs the build BUILD into a fresh prefix in WORK and uses it as an outside project would.
# CMAKE, GENERATOR, CC and CXX name the tools of the build. Each check says what it found wrong,
# and the others go on.
set -uo pipefail
source=$1 build=$2 work=$3 version=$4 libdir=$5
prefix=$work/prefix
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

configure() { "$CMAKE" -G "$GENERATOR" -DCMAKE_C_COMPILER="$CC" "$@" >"$work/log" 2>&1; }

# An outside project asks for version 1.0 of the package, and builds and runs an example with it.
check_cmake_package() {
  configure -S "$source/tests/package/outside" -B "$work/outside" -DCMAKE_PREFIX_PATH="$prefix" &&
    "$CMAKE" --build "$work/outside" >"$work/log" 2>&1 &&
    "$work/outside/outside" >"$work/log" 2>&1 || { cat "$work/log"; fail "the CMake package"; }
}

# Versions of the same major version and no later are found, and others are refused.
check_versions() {
  configure -S "$source/tests/package/versions" -B "$work/versions" -DCMAKE_PREFIX_PATH="$prefix" \
    -DINSTALLED="$version" || { cat "$work/log"; fail "the package's version"; }
}

# Each example, built with nothing but what pkg-config gives, runs from the prefix.
check_pkg_config() {
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  [[ $(pkg-config --modversion zeb) == "$version" ]] || fail "zeb.pc has not version $version"
  local flags example program
  read -ra flags < <(pkg-config --cflags --libs zeb)
  for example in "$source"/examples/*.c; do
    program=$work/$(basename "$example" .c)
    "$CC" "$example" "${flags[@]}" -lm -o "$program" &&
      LD_LIBRARY_PATH=$(pkg-config --variable=libdir zeb) "$program" >/dev/null ||
      fail "$example with pkg-config's flags: ${flags[*]}"
  done
}

# Every public header, alone and with all the others, is strict C99 and strict C++11.
check_headers() {
  local headers=("$prefix"/include/zeb/*.h) header
  ((${#headers[@]} > 1)) || fail "no headers in $prefix/include/zeb"
  for header in "${headers[@]}" all; do
    if [[ $header == all ]]; then
      printf '#include "%s"\n' "${headers[@]}"
    else
      printf '#include "%s"\n' "$header"
    fi >"$work/header.c"
    # A header of macros alone leaves nothing to compile, which strict C forbids.
    echo 'typedef int declared_after_the_headers;' >>"$work/header.c"
    "$CC" -x c -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only \
      -I "$prefix/include" "$work/header.c" || fail "$header as C99"
    "$CXX" -x c++ -std=c++11 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only \
      -I "$prefix/include" "$work/header.c" || fail "$header as C++11"
  done
}

# Every library, built or installed, is named by its soname, beside a link for the linker, and
# searches only whole folders: an empty or relative entry in a run path is the current folder.
check_libraries() {
  local library soname paths entry count=0
  for library in "$build"/lib/lib*.so* "$prefix/$libdir"/lib*.so*; do
    [[ ! -L $library ]] || continue
    count=$((count + 1))
    soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
    [[ $soname =~ ^lib.*\.so\.[0-9]+$ && $soname == "$(basename "$library")" ]] ||
      fail "$library has the soname '$soname'"
    [[ $(readlink "$(dirname "$library")/${soname%.so.*}.so") == "$soname" ]] ||
      fail "no link ${soname%.so.*}.so to $library"
    paths=$(readelf -d "$library" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p')
    [[ -z $paths ]] && continue
    while IFS= read -r entry; do
      [[ $entry == /* || $entry == '$ORIGIN' || $entry == '$ORIGIN/'* ]] ||
        fail "$library searches '$entry', in its run path '$paths'"
    done < <(tr : '\n' <<<"$paths")
  done
  ((count == 4)) || fail "$count libraries, built and installed, where there are two of each"
}

rm -rf "$work" && mkdir -p "$work" || exit 1
"$CMAKE" --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || {
  cat "$work/log"
  fail "the install"
  exit 1
}
for check in check_cmake_package check_versions check_pkg_config check_headers check_libraries; do
  before=$failures
  "$check"
  ((failures > before)) || echo "passed: ${check#check_}"
done
((failures == 0))
