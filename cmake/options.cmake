# Compiler settings for everything in the tree.

set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# Results are defined to the last bit: no fused multiply-add, and never fast-math.
add_compile_options(-O2 -mssse3 -ffp-contract=off -Wall -Wextra -Werror)

if(ZEB_SANITIZE)
  add_compile_options(-O1 -g1 -fsanitize=${ZEB_SANITIZE} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZEB_SANITIZE})
endif()

# ZEB_SYSTEM names the folder of src/platform that is used.
if(WIN32)
  set(ZEB_SYSTEM windows)
  # Windows ships no runtime for this compiler, so each binary carries what it uses of it.
  add_link_options(-static)
else()
  set(ZEB_SYSTEM posix)
endif()

# With paths made relative, checkouts in different folders share one compiler cache.
find_program(ZEB_CCACHE ccache)
if(ZEB_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${ZEB_CCACHE})
endif()
