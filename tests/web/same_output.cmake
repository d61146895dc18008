# Runs a desktop program and its WebAssembly build under node; passes when both exit 0 and print the
# same bytes. Usage: cmake -DNATIVE=<program> -DNODE=<node> -DWEB=<program.js> -P same_output.cmake
execute_process(COMMAND ${NATIVE} OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err RESULT_VARIABLE native_code)
execute_process(COMMAND ${NODE} ${WEB} OUTPUT_VARIABLE web_out ERROR_VARIABLE web_err RESULT_VARIABLE web_code)
if(NOT native_code EQUAL 0)
  message(FATAL_ERROR "${NATIVE} exited ${native_code}:\n${native_out}${native_err}")
endif()
if(NOT web_code EQUAL 0)
  message(FATAL_ERROR "${WEB} exited ${web_code}:\n${web_out}${web_err}")
endif()
if(NOT native_out STREQUAL web_out)
  message(FATAL_ERROR "the web build printed:\n${web_out}\nthe desktop build:\n${native_out}")
endif()
