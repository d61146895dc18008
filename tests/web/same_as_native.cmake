# Plays a runner script with the desktop `zoo` and with the WebAssembly one under node, each on a fresh
# temporary data folder, and passes when both exit 0 and print the same bytes (standard output and
# standard error): the web build is the same game, down to every number it prints.
# Usage: cmake -DNATIVE=<zoo> -DNODE=<node> -DZOO_JS=<zoo.js> -DSCENE=... -DSCRIPT=... [-DSEED=N]
#              -DOUT=<folder for the outputs of a failed comparison> -P same_as_native.cmake
set(args run --scene ${SCENE} --script ${SCRIPT})
if(DEFINED SEED)
  list(APPEND args --seed ${SEED})
endif()
execute_process(COMMAND ${NATIVE} ${args} OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err
                RESULT_VARIABLE native_code)
execute_process(COMMAND ${NODE} ${ZOO_JS} ${args} OUTPUT_VARIABLE web_out ERROR_VARIABLE web_err
                RESULT_VARIABLE web_code)
string(REPLACE ";" " " shown "${args}")
if(NOT native_code EQUAL 0)
  message(FATAL_ERROR "the desktop zoo ${shown} exited ${native_code}:\n${native_err}")
endif()
if(NOT web_code EQUAL 0)
  message(FATAL_ERROR "the web zoo ${shown} exited ${web_code} (the desktop one 0):\n${web_err}")
endif()
if(NOT native_out STREQUAL web_out OR NOT native_err STREQUAL web_err)
  get_filename_component(name ${SCRIPT} NAME_WE)
  file(MAKE_DIRECTORY ${OUT})
  file(WRITE ${OUT}/${name}.native.out "${native_out}")
  file(WRITE ${OUT}/${name}.web.out "${web_out}")
  file(WRITE ${OUT}/${name}.native.err "${native_err}")
  file(WRITE ${OUT}/${name}.web.err "${web_err}")
  message(FATAL_ERROR "the web build printed other bytes than the desktop one for ${SCRIPT}; compare "
                      "${OUT}/${name}.native.out with ${name}.web.out (and the .err files)")
endif()
