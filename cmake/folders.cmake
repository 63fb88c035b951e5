# What a folder's CMakeLists.txt says about itself. A new file needs no mention anywhere.

# Compiles this folder's sources into the module.
function(zeb_module_folder)
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  target_sources(zeb_kernel PRIVATE ${sources})
endfunction()

# Makes this folder's sources one test program, test_<name>, which CTest knows as <name>.
function(zeb_test_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" LIBRARIES)
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  if(sources)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE zeb_test_support ${arg_LIBRARIES})
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
  endif()
endfunction()
