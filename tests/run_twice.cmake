# Runs a runner script twice, each time on a fresh temporary data folder, and passes when both runs
# exit 0 and print the same bytes (standard output and standard error): with the scripted clock, the
# seed and the fixed frame length, every run of a script is the same run.
# Usage: cmake -DZOO=... -DSCENE=... -DSCRIPT=... [-DSEED=N] -P run_twice.cmake
set(args run --scene ${SCENE} --script ${SCRIPT})
if(DEFINED SEED)
  list(APPEND args --seed ${SEED})
endif()
foreach(i 1 2)
  execute_process(COMMAND ${ZOO} ${args} OUTPUT_VARIABLE out${i} ERROR_VARIABLE err${i} RESULT_VARIABLE code${i})
endforeach()
string(REPLACE ";" " " shown "${args}")
if(NOT code1 EQUAL 0)
  message(FATAL_ERROR "zoo ${shown} exited ${code1}:\n${err1}")
endif()
if(NOT code2 EQUAL 0)
  message(FATAL_ERROR "the second run exited ${code2} (the first 0):\n${err2}")
endif()
if(NOT out1 STREQUAL out2 OR NOT err1 STREQUAL err2)
  get_filename_component(name ${SCRIPT} NAME_WE)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name}.run)
  file(WRITE ${base}1.out "${out1}")
  file(WRITE ${base}2.out "${out2}")
  file(WRITE ${base}1.err "${err1}")
  file(WRITE ${base}2.err "${err2}")
  message(FATAL_ERROR "two runs of ${SCRIPT} printed different output; compare ${base}1.out with ${base}2.out "
                      "(and the .err files)")
endif()
