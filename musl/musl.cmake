# SPDX-License-Identifier: ISC
# The program adagifer on musl, linked statically: g++ compiles the core
# and the POSIX layer against musl's C headers and libstdc++'s headers,
# through the specs file musl-gcc hands to gcc, and links musl's C library
# and libgcc without libstdc++, whose archive is built for glibc.

# musl-gcc is a wrapper that runs gcc with its specs file; it names that
# file's path itself, wherever musl is installed.
file(STRINGS ${ADAGIFER_MUSL_GCC} wrapper REGEX "-specs")
string(REGEX MATCH "-specs[ =]\"?([^\" ]+)" found "${wrapper}")
set(ADAGIFER_MUSL_SPECS ${CMAKE_MATCH_1} CACHE FILEPATH "The specs file musl-gcc gives gcc")
if(NOT EXISTS "${ADAGIFER_MUSL_SPECS}")
  message(FATAL_ERROR "${ADAGIFER_MUSL_GCC} names no specs file that exists: "
                      "set ADAGIFER_MUSL_SPECS to musl's musl-gcc.specs")
endif()

# musl-gcc.specs puts musl's headers in place of the system's; libstdc++'s own
# header folders, which g++ knows, go in front of them again. Each option
# and its path are one argument (-isystemDIR, -includeFILE), which CMake
# quotes as the shell needs where the path holds a space.
set(cxxheaders)
foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  if(dir MATCHES "/c\\+\\+/")
    list(APPEND cxxheaders -isystem${dir})
  endif()
endforeach()

target_sources(adagifer PRIVATE ${core} ${platform} src/cxxhooks.cpp)
target_include_directories(adagifer PRIVATE src)
target_link_libraries(adagifer PRIVATE warnings)
target_compile_options(adagifer PRIVATE -specs=${ADAGIFER_MUSL_SPECS} ${cxxheaders}
                       "-include${CMAKE_CURRENT_LIST_DIR}/glibcprereq.h"
                       -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
# -nodefaultlibs drops g++'s -lstdc++ and -lm; the C library and libgcc
# are named again, from the folders musl-gcc.specs gives the linker. The code
# shares its segment and its pages with the headers and constants, and
# there is no RELRO segment, which musl's static start-up never protects:
# two mappings of an 8 KB file, stripped, where there would be four of
# 21 KB, and fewer pages for each run to map and fault in.
target_link_options(adagifer PRIVATE -static -specs=${ADAGIFER_MUSL_SPECS} -nodefaultlibs
                    -Wl,-z,noseparate-code -Wl,-z,norelro -Wl,--gc-sections)
target_link_libraries(adagifer PRIVATE c gcc)
