#!/usr/bin/env bash
# as_a_user.sh SOURCE BUILD WORK VERSION LIBDIR
# Asks the checkout SOURCE's ./dev for help and gives it what it should refuse, installs the build
# BUILD into a fresh prefix in WORK, and uses that as an outside project would. CMAKE, GENERATOR,
# CC and CXX name the tools of the build; a build for Windows also gives its TOOLCHAIN file and its
# EMULATOR. Each check says what it found wrong, and the others go on.
set -uo pipefail
source=$1 build=$2 work=$3 version=$4 libdir=$5
prefix=$work/prefix
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

for_windows() { [[ -n ${TOOLCHAIN:-} ]]; }
program_suffix=
! for_windows || program_suffix=.exe

configure() { "$CMAKE" -G "$GENERATOR" "$@" >"$work/log" 2>&1; }

# Runs a program built against the prefix, as its user would: the folder of the libraries is on
# the search path, unless the program was built with it in its run path.
run() {
  if for_windows; then
    local folder=$prefix/bin
    WINEPATH="Z:${folder//\//\\}" "$EMULATOR" "$@"
  else
    LD_LIBRARY_PATH=$prefix/$libdir "$@"
  fi
}

# An outside project asks for version 1.0 of the package, and builds and runs the program of the
# fitting guide with it.
# A toolchain for Windows searches only its own root for packages, so it is told where this one is.
check_cmake_package() {
  local where=(-DCMAKE_PREFIX_PATH="$prefix")
  ! for_windows || where=(-DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZeb_DIR="$prefix/$libdir/cmake/Zeb")
  configure -S "$source/tests/package/outside" -B "$work/outside" -DCMAKE_C_COMPILER="$CC" \
    -DPROGRAM="$build/examples/fitting.c" "${where[@]}" && "$CMAKE" --build "$work/outside" >"$work/log" 2>&1 &&
    run "$work/outside/outside$program_suffix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the CMake package"; }
}

# Versions of the same major version and no later are found, and others are refused.
check_versions() {
  configure -S "$source/tests/package/versions" -B "$work/versions" -DCMAKE_PREFIX_PATH="$prefix" \
    -DINSTALLED="$version" || { cat "$work/log"; fail "the package's version"; }
}

# Each guide's program, built with nothing but what pkg-config gives, runs from the prefix.
check_pkg_config() {
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  [[ $(pkg-config --modversion zeb) == "$version" ]] || fail "zeb.pc has not version $version"
  local flags example program
  read -ra flags < <(pkg-config --cflags --libs zeb)
  for example in "$build"/examples/*.c; do
    program=$work/$(basename "$example" .c)$program_suffix
    "$CC" "$example" "${flags[@]}" -lm -o "$program" && run "$program" >/dev/null ||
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

# Programs that a command would start, which only leave their names in $work/started and fail.
stubs=$work/stubs
make_stubs() {
  local program
  mkdir -p "$stubs"
  for program in apt-get sudo dpkg-query cmake ctest ninja python3 clang-format git qemu-x86_64; do
    printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$program" "$work/started" >"$stubs/$program"
    chmod +x "$stubs/$program"
  done
}

# The commands that ./dev's usage lists.
listed_commands() { "$source/dev" --help | sed -n 's/^  \([a-z]\+\).*/\1/p' | sort -u; }

# Every command answers --help and -h with its own usage, and starts nothing: the programs that a
# command would start first only leave their names in a log. Each command that ./dev defines is
# listed, and each that the guides name is defined.
check_dev_help() {
  local command option
  for command in $(listed_commands); do
    for option in --help -h; do
      PATH=$stubs:$PATH "$source/dev" "$command" $option >"$work/help" 2>&1 &&
        grep -q "^usage: ./dev $command\b" "$work/help" ||
        fail "./dev $command $option: $(head -c 300 "$work/help")"
    done
  done
  [[ ! -s $work/started ]] || fail "./dev COMMAND --help started $(sort -u "$work/started" | xargs)"
  "$source/dev" --help >/dev/null || fail "./dev --help exits $?"
  "$source/dev" help test | grep -q '^usage: ./dev test ' ||
    fail "./dev help test gives not its usage"
  local defined named
  defined=$(grep -o '^command_[a-z]*' "$source/dev" | sed 's/^command_//' | sort -u)
  [[ $defined == "$(listed_commands)" ]] ||
    fail "./dev defines $(xargs <<<"$defined") and lists $(listed_commands | xargs)"
  named=$(cat "$source"/README.md "$source"/docs/*.md | grep -o '\./dev [a-z]\+' | cut -c7- |
    sort -u)
  [[ -z $(comm -23 <(echo "$named") <(echo "$defined")) ]] ||
    fail "the guides name ./dev $(comm -23 <(echo "$named") <(echo "$defined") | xargs)"
}

# refused FOLDER STUBS [LINE SAYS]...: each command line, run in the folder with the stubs first on
# the path, fails, says what follows it, and gives the command's usage.
refused() {
  local folder=$1 stubs=$2 line expected words command
  shift 2
  while (($#)); do
    line=$1 expected=$2
    shift 2
    read -ra words <<<"$line"
    command=$(sed -n 's|.*\./dev \([a-z]\+\).*|\1|p' <<<"$line")
    (cd "$folder" && PATH=$stubs:$PATH env "${words[@]}" >"$work/refused" 2>&1 <&-) &&
      fail "$line exits 0"
    grep -qF -- "$expected" "$work/refused" || fail "$line says $(head -c 300 "$work/refused")"
    ! listed_commands | grep -qx "$command" || grep -q "^usage: ./dev $command\b" "$work/refused" ||
      fail "$line gives not its usage"
  done
}

# Each command refuses what it does not take, with its own usage and a nonzero exit, and starts
# nothing: a mistyped `--check` reformats no file. A word that is no command is named, a name that
# is none of a command's is named with those it might have meant or all of them, and ZEB_JOBS is
# named where it is no number of jobs. A value's reason for refusing an argument is kept, though
# another synopsis took as many. Each command line is followed by what it says.
check_dev_refusals() {
  local cases=(
    "./dev format --chek"
      "./dev format: --chek is not an argument that it takes"
    "./dev build --release"
      "./dev build: it takes no arguments, and was given --release"
    "./dev demo again"
      "./dev demo: it takes no arguments, and was given again"
    "./dev races now"
      "./dev races: it takes no arguments"
    "./dev oldest now"
      "./dev oldest: it takes no arguments"
    "./dev bogus"
      "./dev: bogus is no command; the commands are build demo test"
    "./dev tset"
      "./dev: tset is no command; did you mean test?"
    "./dev"
      "./dev: no command given"
    "./dev --version"
      "./dev: --version is no command"
    "./dev help bogus"
      "./dev: bogus is no command"
    "./dev test explog"
      "./dev test: no test folder is named explog; did you mean vm_explog?"
    "./dev test rng nosuchfolder"
      "./dev test: no test folder is named nosuchfolder; the folders are: accuracy core digest"
    "./dev test --verbose"
      "./dev test: --verbose is an option, and it takes none"
    "./dev sanitize basic"
      "./dev sanitize: no test folder is named basic; did you mean stats_basic, vm_basic?"
    "./dev windows nosuchfolder"
      "./dev windows: no test folder is named nosuchfolder"
    "./dev fuzz 0"
      "./dev fuzz: 0 is not a whole number of seconds, 1 or more; no family is named 0"
    "./dev fuzz 60 image"
      "./dev fuzz: no family is named image; did you mean images?"
    "./dev tables nosuchtable"
      "./dev tables: no tools/tables/nosuchtable.py writes tables; the tables are:"
    "./dev bench old a b"
      "./dev bench: b is not an argument that it takes"
    "./dev bench instructions Exp"
      "./dev bench: Exp is not a function of float or double"
    "ZEB_JOBS=abc ./dev test rng"
      "./dev test: ZEB_JOBS is 'abc', where it should be a number of jobs from 1 to 1024"
    "ZEB_JOBS=0 ./dev build"
      "./dev build: ZEB_JOBS is '0', where it should be a number of jobs from 1 to 1024"
    "ZEB_JOBS=99999999999999999999 ./dev build"
      "./dev build: ZEB_JOBS is '99999999999999999999', where it should be a number of jobs from 1"
    "./dev test windows_digest"
      "./dev test: windows_digest is a test of the DLL, which ./dev windows windows_digest runs"
  )
  : >"$work/started"
  refused "$source" "$stubs" "${cases[@]}"
  [[ ! -s $work/started ]] || fail "a refused command started $(sort -u "$work/started" | xargs)"
}

# Run through a link, ./dev works in the checkout, and refuses an unknown folder as it does when run
# directly, with the list of folders, which has none of the tests of the DLL alone.
check_dev_link() {
  local link=$work/link direct linked
  mkdir -p "$link" && ln -sfn "$source/dev" "$link/dev"
  direct=$(cd "$source" && PATH=$stubs:$PATH ./dev test nosuchfolder 2>&1 <&-)
  linked=$(cd "$link" && PATH=$stubs:$PATH ./dev test nosuchfolder 2>&1 <&-)
  [[ $direct == *"the folders are: "[a-z]* && $direct != *windows_* ]] ||
    fail "./dev test nosuchfolder says $(head -c 300 <<<"$direct")"
  [[ $linked == "$direct" ]] || fail "link/dev test nosuchfolder says $(head -c 300 <<<"$linked")"
}

# Where a regular expression selects no function of a sweep or no benchmark, which only a build
# knows, the command says so, names those that it might have meant, and runs none. A checkout whose
# build is done has programs that list a few names, and log what else they are asked.
check_dev_names() {
  local checkout=$work/built fakes=$work/built-stubs log=$work/built.log
  mkdir -p "$checkout/build/bin" "$fakes"
  cp "$source/dev" "$checkout/" && (cd "$source" && cp --parents tests/vm/sweep_costs "$checkout")
  printf 'ZEB_BUILD_TESTS:BOOL=ON\nZEB_BUILD_BENCHMARKS:BOOL=ON\n' >"$checkout/build/CMakeCache.txt"
  touch "$checkout/build/build.ninja"
  printf '#!/bin/sh\necho installed\n' >"$fakes/dpkg-query"
  printf '#!/bin/sh\n' >"$fakes/cmake"
  printf '#!/bin/sh\ncase "$*" in *rev-parse*) echo 1234567 ;; *) echo git "$@" >>"%s"; exit 1 ;; esac\n' \
    "$log" >"$fakes/git"
  cat >"$checkout/build/bin/test_vm_fake" <<TEXT
#!/bin/sh
case "\$*" in
  *--gtest_list_tests*) printf 'DISABLED_Sweep.\\n  sExp\\n  dExp\\n' ;;
  *) echo test_vm_fake "\$@" >>"$log"; exit 1 ;;
esac
TEXT
  cat >"$checkout/build/bin/zeb_bench" <<TEXT
#!/bin/sh
case "\$1" in
  --benchmark_list_tests=true)
    printf 'vm/sExp/HA/x\\nvm/dExp/HA/x\\nrng/MT19937/double\\n' | grep -E -- "\${2#*=}" ;;
  --beside-old-rows) printf 'sExp\\ndExp\\nrobust covariance\\n' ;;
  *) echo zeb_bench "\$@" >>"$log" ;;
esac
TEXT
  chmod +x "$fakes"/* "$checkout"/build/bin/*
  local cases=(
    "./dev sweep nosuchfunction"
      "./dev sweep: no function is named nosuchfunction; the functions are sExp dExp"
    "./dev sweep exp"
      "./dev sweep: no function is named exp; did you mean sExp, dExp?"
    "./dev bench dexp"
      "./dev bench: no benchmark's name matches dexp; did you mean vm/dExp?"
    "./dev bench old sexp"
      "./dev bench: no vector function's or statistics routine's name matches sexp; did you mean sExp?"
    "./dev bench shifted sexp"
      "./dev bench: no vector function's name matches sexp; did you mean sExp?"
    "./dev bench aligned sexp"
      "./dev bench: no vector function's name matches sexp; did you mean sExp?"
    "ZEB_OLD_PROCESSES=abc ./dev bench old sExp"
      "./dev bench: ZEB_OLD_PROCESSES is 'abc', where it should be a number of processes from 1"
  )
  : >"$log"
  refused "$checkout" "$fakes" "${cases[@]}"
  [[ ! -s $log ]] || fail "a sweep or benchmark that selects nothing started $(cat "$log")"
  # The names that match are taken.
  (cd "$checkout" && export PATH=$fakes:$PATH && ZEB_STEP=1 ./dev sweep sExp; ./dev bench sExp) \
    >"$work/taken" 2>&1 <&-
  local sweep='--gtest_filter=DISABLED_Sweep.sExp --gtest_output=json:build/sweeps/sExp.json'
  grep -q "test_vm_fake .*$sweep\$" "$log" && grep -qx 'zeb_bench --benchmark_filter=sExp' "$log" ||
    fail "./dev sweep sExp and ./dev bench sExp ran $(cat "$log"): $(head -c 300 "$work/taken")"
  # A run beside another module starts no more timing processes at once than the processors that
  # the command may use: on one, the three of ZEB_OLD_PROCESSES are one.
  local first
  first=$(python3 -c 'import os; print(min(os.sched_getaffinity(0)))')
  : >"$log"
  (cd "$checkout" && export PATH=$fakes:$PATH ZEB_OLD_PROCESSES=3 \
    ZEB_OLD_MODULE=$checkout/build/lib/libzeb_kernel.so && taskset -c "$first" ./dev bench old sExp) \
    >"$work/taken" 2>&1 <&-
  grep -qE '^zeb_bench --beside-old \S+ sExp 1$' "$log" &&
    grep -qF "asks for 3 processes at once, and the command may use only processors $first:" \
      "$work/taken" ||
    fail "./dev bench old sExp on one processor ran $(cat "$log"): $(head -c 300 "$work/taken")"
}

# A change to ./dev while a command runs, as an editor saves it, in place, changes nothing of that
# command: a copy of ./dev whose cmake stub writes a longer script into the copy ends as the command
# does, and reads nothing of the new text.
check_dev_edited() {
  local checkout=$work/edited fakes=$work/edited-stubs
  mkdir -p "$checkout" "$fakes" && cp "$source/dev" "$checkout/"
  printf '#!/bin/sh\necho installed\n' >"$fakes/dpkg-query"
  # It saves ./dev, in the folder where ./dev runs it, with a line more at its head.
  cat >"$fakes/cmake" <<'TEXT'
#!/bin/bash
script=$(cat dev)
printf '%s\n' '#!/usr/bin/env bash' '# A line that moves every byte after it further on.' \
  "${script#*$'\n'}" >dev
TEXT
  chmod +x "$fakes"/*
  local said status=0
  said=$(cd "$checkout" && PATH=$fakes:$PATH ./dev build 2>&1 <&-) || status=$?
  ((status == 0)) && [[ -z $said ]] || fail "./dev build, edited as it ran, exits $status: $said"
  grep -q '^# A line that moves' "$checkout/dev" || fail "the stub left ./dev as it was"
}

# A build and a demo install none of the tests' packages, and configure a folder without the tests
# where GoogleTest is absent; every command that builds the tests installs all of those packages,
# and gives the tests to a folder that a demo made. A copy of ./dev runs with stubs that take every
# package for missing and log what apt-get and cmake are asked, and cmake stops each command there.
check_dev_packages() {
  local checkout=$work/checkout stubs=$work/package-stubs log=$work/asked command package
  mkdir -p "$checkout/build" "$stubs" && cp "$source/dev" "$checkout/" &&
    (cd "$source" && find tests -name CMakeLists.txt -exec cp --parents {} "$checkout" \;)
  printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
  printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
  for program in apt-get cmake; do
    printf '#!/bin/sh\necho %s "$@" >>"%s"\n[ %s = apt-get ]\n' "$program" "$log" "$program" \
      >"$stubs/$program"
  done
  chmod +x "$stubs"/*
  asks() { : >"$log" && PATH=$stubs:$PATH "$checkout/dev" "$@" >/dev/null 2>&1 <&-; }
  installs() { grep -qE "^apt-get install( .*)? $1( |\$)" "$log"; }
  for command in build demo test sanitize races oldest sweep windows fuzz; do
    asks "$command"
    installs cmake || fail "./dev $command installs no cmake"
    for package in libgtest-dev libmpfr-dev libmpc-dev libgsl-dev; do
      case $command in
        build | demo) ! installs "$package" || fail "./dev $command installs $package" ;;
        *) installs "$package" || fail "./dev $command installs no $package" ;;
      esac
    done
  done

  configure -S "$source" -B "$work/without_tests" -DCMAKE_C_COMPILER="$CC" \
    -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON ||
    { cat "$work/log"; fail "the configure without GoogleTest"; }
  local cache=$work/without_tests/CMakeCache.txt
  grep -qx 'ZEB_BUILD_TESTS:BOOL=OFF' "$cache" ||
    fail "without GoogleTest the cache has $(grep ZEB_BUILD_TESTS "$cache")"
  cp "$cache" "$checkout/build/" && touch "$checkout/build/build.ninja"
  asks test rng
  grep -q '^cmake --preset default .*-DZEB_BUILD_TESTS=ON' "$log" ||
    fail "./dev test in a folder without the tests asks $(grep ^cmake "$log")"
}

# The DLLs have the names that their loaders look for, and say so in their exports.
check_dlls() {
  local dll
  [[ $(cd "$prefix/bin" && echo *.dll) == "zeb_core.2.dll zeb_kernel.dll" ]] ||
    fail "the prefix's DLLs are $(ls "$prefix/bin" | xargs)"
  for dll in "$prefix"/bin/*.dll; do
    grep -qE "^Name\s+[0-9a-f]+ $(basename "$dll")\$" <<<"$("$OBJDUMP" --private-headers "$dll")" ||
      fail "$dll exports under another name"
  done
}

rm -rf "$work" && mkdir -p "$work" || exit 1
make_stubs
"$CMAKE" --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || {
  cat "$work/log"
  fail "the install"
  exit 1
}
checks=(dev_help dev_refusals dev_link dev_names dev_edited dev_packages cmake_package versions pkg_config
  headers libraries)
! for_windows || checks=(cmake_package versions pkg_config headers dlls)
for check in "${checks[@]/#/check_}"; do
  before=$failures
  "$check"
  ((failures > before)) || echo "passed: ${check#check_}"
done
((failures == 0))
