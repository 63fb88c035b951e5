# cmake -DNAMES=A,B -DEXAMPLES=FOLDER -DPROGRAMS=FOLDER [-DSUFFIX=.exe] [-DEMULATOR=PROGRAM]
#   -P prints.cmake
# Runs example_NAME of each name, and fails unless each exits with 0 and prints exactly NAME.out,
# the output that its guide shows. What it printed instead is left in NAME.printed, beside a diff.
string(REPLACE "," ";" names "${NAMES}")
foreach(name ${names})
  execute_process(COMMAND ${EMULATOR} ${PROGRAMS}/example_${name}${SUFFIX}
    OUTPUT_VARIABLE printed RESULT_VARIABLE status)
  string(REPLACE "\r\n" "\n" printed "${printed}")
  file(READ ${EXAMPLES}/${name}.out expected)
  if(NOT status STREQUAL "0")
    message(SEND_ERROR "The program of docs/${name}.md exits with ${status}")
  elseif(NOT printed STREQUAL expected)
    file(WRITE ${EXAMPLES}/${name}.printed "${printed}")
    execute_process(COMMAND diff -u ${EXAMPLES}/${name}.out ${EXAMPLES}/${name}.printed)
    message(SEND_ERROR "The program of docs/${name}.md prints other than the guide shows")
  else()
    message(STATUS "docs/${name}.md: its program prints what it shows")
  endif()
endforeach()
