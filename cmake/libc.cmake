# SPDX-License-Identifier: ISC
# How the programs link, included from CMakeLists.txt once the targets
# adagifer and adagifer-check exist: statically or not (ADAGIFER_STATIC),
# and the C library of adagifer (ADAGIFER_LIBC), with configure's message
# saying which.

# A static program starts without the dynamic loader and without
# relocating libstdc++: most of what a run costs otherwise. That works
# where the C library is glibc on Linux; elsewhere, and with the
# sanitizers, whose libraries are shared ones, it links dynamically.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <features.h>
#ifndef __GLIBC__
#error not glibc
#endif
int main() {}" ADAGIFER_GLIBC)
if(CMAKE_SYSTEM_NAME STREQUAL Linux AND ADAGIFER_GLIBC AND NOT ADAGIFER_SANITIZE)
  set(static_default ON)
else()
  set(static_default OFF)
endif()
option(ADAGIFER_STATIC "Link the programs statically" ${static_default})
if(ADAGIFER_STATIC)
  target_link_options(adagifer-check PRIVATE -static)
endif()

# The C library of the program adagifer on Linux (adagifer-check, the
# tests and the fuzzers use the system's). On static musl, from
# musl-tools, a run costs under three thousand instructions where on
# static glibc it costs some forty-four thousand, and the binary is 8 KB
# rather than 670 KB (bench/run measures both). It is the default
# where musl-gcc is found, for builds of this machine's own programs that
# link statically with g++ and without the sanitizers.
if(CMAKE_SYSTEM_NAME STREQUAL Linux)
  # Debian's musl-tools puts it on PATH, Arch's musl in its own folder.
  find_program(ADAGIFER_MUSL_GCC musl-gcc PATHS /usr/lib/musl/bin)
  if(ADAGIFER_MUSL_GCC AND ADAGIFER_STATIC AND NOT CMAKE_CROSSCOMPILING AND NOT ADAGIFER_SANITIZE
     AND CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    set(libc_default musl)
  else()
    set(libc_default glibc)
  endif()
  set(ADAGIFER_LIBC ${libc_default} CACHE STRING "The C library of the program: glibc or musl")
  set_property(CACHE ADAGIFER_LIBC PROPERTY STRINGS glibc musl)
else()
  set(ADAGIFER_LIBC system)
endif()
if(ADAGIFER_LIBC STREQUAL musl)
  if(NOT ADAGIFER_MUSL_GCC)
    message(FATAL_ERROR "adagifer on musl needs musl-gcc: install it (on Debian, the package "
                        "musl-tools), or configure with -DADAGIFER_LIBC=glibc")
  elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL GNU OR CMAKE_CROSSCOMPILING OR ADAGIFER_SANITIZE)
    message(FATAL_ERROR "adagifer on musl is built by this machine's g++, without the sanitizers: "
                        "configure with -DADAGIFER_LIBC=glibc")
  endif()
  include(${PROJECT_SOURCE_DIR}/musl/musl.cmake)
  message(STATUS "adagifer links musl, statically (-DADAGIFER_LIBC=glibc for glibc)")
elseif(ADAGIFER_LIBC STREQUAL glibc OR ADAGIFER_LIBC STREQUAL system)
  target_link_libraries(adagifer PRIVATE picker)
  if(ADAGIFER_STATIC)
    target_link_options(adagifer PRIVATE -static)
  endif()
  if(ADAGIFER_LIBC STREQUAL glibc)
    if(ADAGIFER_STATIC)
      set(linked statically)
    else()
      set(linked dynamically)
    endif()
    if(ADAGIFER_MUSL_GCC)
      message(STATUS "adagifer links glibc, ${linked}")
    else()
      message(STATUS "adagifer links glibc, ${linked} (musl-tools makes it small and fast)")
    endif()
  endif()
else()
  message(FATAL_ERROR "ADAGIFER_LIBC is glibc or musl, not ${ADAGIFER_LIBC}")
endif()
