# What a folder's CMakeLists.txt says about itself. A new file needs no mention anywhere.

# Compiles this folder's sources into the module.
#
# A folder of kernels says INLINED, so that all of a kernel goes into its loop; `flatten` alone does
# not achieve that, nor the compiler's default growth of a file, which the walks of a file's kernels
# use up: a kernel's helpers would stay calls inside its loops. If they are long chains of dependent
# operations it says INTERLEAVED, and the compiler also mixes the instructions of a block's
# registers. No result changes, and the longest kernels take half the time.
function(zeb_module_folder)
  cmake_parse_arguments(PARSE_ARGV 0 arg "INLINED;INTERLEAVED" "" "")
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  target_sources(zeb_kernel PRIVATE ${sources})
  if(ZEB_SANITIZE)
    return()
  endif()
  if(arg_INLINED OR arg_INTERLEAVED)
    set(options -finline-limit=2000 --param=inline-unit-growth=1000)
  endif()
  if(arg_INTERLEAVED)
    list(APPEND options -fschedule-insns -fsched-pressure)
  endif()
  set_property(SOURCE ${sources} TARGET_DIRECTORY zeb_kernel PROPERTY COMPILE_OPTIONS ${options})
endfunction()

# Makes this folder's sources one test program, test_<name>, which CTest knows as <name>, and adds it
# to the global ZEB_TEST_PROGRAMS.
function(zeb_test_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" LIBRARIES)
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  if(sources)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE zeb_test_support ${arg_LIBRARIES})
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
    set_property(GLOBAL APPEND PROPERTY ZEB_TEST_PROGRAMS test_${name})
  endif()
endfunction()

# Compiles the given sources of this folder into the module with these options too, unless the
# build is sanitized: they serve only speed.
function(zeb_compile_with options)
  if(NOT ZEB_SANITIZE)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY zeb_kernel APPEND PROPERTY COMPILE_OPTIONS
                                                                  ${options})
  endif()
endfunction()

# Compiles the given sources of this folder into the module unoptimized where the build is
# sanitized. For files of many kernels, each with all of its helpers inlined, optimizing the checks
# the sanitizers add takes the compiler many times as long as unoptimized code does, and the checks
# are the same.
function(zeb_sanitized_unoptimized)
  if(ZEB_SANITIZE)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY zeb_kernel APPEND PROPERTY COMPILE_OPTIONS -O0)
  endif()
endfunction()

# Starts every loop of the given sources of this folder on a multiple of `bytes`, or wherever its
# code before it ends for 1, rather than where the compiler's own alignment puts it. Every function
# starts a line of 64 bytes (src/CMakeLists.txt), so where a loop falls depends on its file alone
# either way. Only for the files whose loops measure faster so (docs/developers/old-commits.md): a
# loop's speed moves with where it starts within its lines, but not in step with how many it
# crosses. `./dev bench aligned` times what each gains, in a build with ZEB_COMPILER_LOOPS, where
# this does nothing.
function(zeb_loops_aligned_to bytes)
  if(ZEB_COMPILER_LOOPS)
    return()
  endif()
  zeb_compile_with(-falign-loops=${bytes} ${ARGN})
endfunction()

# Compiles the given sources of this folder without instruction scheduling, which otherwise mixes
# the order of a loop's stores: an Intel processor writes its stores to the cache in program order,
# and a register stored before the one below it in memory, on another line of 64 bytes, holds up
# those after it. Only for loops of a few operations (docs/developers/old-commits.md says why): a
# long kernel needs the scheduling to overlap its chains.
function(zeb_stores_in_order)
  zeb_compile_with("-fno-schedule-insns;-fno-schedule-insns2" ${ARGN})
endfunction()
