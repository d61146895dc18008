# The profile file's cipher key: 32 decimal digits, used as the 32 key bytes of AES-256.
# The value below is the development default of this build configuration; release builds pass their
# own with -DZOO_PROFILE_KEY=... and players' machines may override it at run time with the
# environment variable ZOO_PROFILE_KEY. It is never logged.
set(ZOO_PROFILE_KEY "73829104652819037465829103746582" CACHE STRING
    "AES-256 key of the profile file (32 decimal digits)")
if(NOT ZOO_PROFILE_KEY MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "ZOO_PROFILE_KEY must be exactly 32 decimal digits")
endif()
