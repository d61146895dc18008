# The WebAssembly build (emcmake cmake ... -DZOO_WEB_PREFIX=...; see scripts/build-web.sh): the libraries
# come from the wasm prefix that script builds, the standard library gaps of emscripten's libc++ are
# filled by the headers in compat/, and nothing starts a thread (the background writers are pumped from
# the frame, see engine/services/target.hpp).
set(ZOO_WEB_PREFIX "" CACHE PATH "The wasm prefix built by scripts/build-web.sh")
if(NOT ZOO_WEB_PREFIX)
  message(FATAL_ERROR "the web build needs -DZOO_WEB_PREFIX=<the prefix scripts/build-web.sh builds>")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${ZOO_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ZOO_WEB_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${ZOO_WEB_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(OPENSSL_ROOT_DIR ${ZOO_WEB_PREFIX})
set(OPENSSL_USE_STATIC_LIBS ON)
# Without threads pthread's functions are stubs in emscripten's libc: there is no library to find.
set(CMAKE_HAVE_LIBC_PTHREAD 1 CACHE INTERNAL "")

# The compatibility headers come before the standard library's own.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
include_directories(SYSTEM ${ZOO_WEB_PREFIX}/include)
# Exceptions by emscripten's own unwinding: the wasm exception proposal missed a catch. Tail calls for
# the symmetric transfer of the sequences' awaiters (coroutine handles returned from await_suspend).
add_compile_options(-fexceptions -mtail-call)
add_link_options(-fexceptions -mtail-call -sALLOW_MEMORY_GROWTH=1)
