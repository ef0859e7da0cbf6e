# SPDX-License-Identifier: ISC
# The Debian package's Static-Built-Using field: the source package and
# version of each library archive a static program of the package holds
# code from, as dpkg records them on the build machine. Sets
# ADAGIFER_STATIC_BUILT_USING, empty where the programs link dynamically.

set(archives)
if(ADAGIFER_LIBC STREQUAL musl)
  # musl's libc.a lies beside the specs file, in musl's library folder.
  get_filename_component(musldir ${ADAGIFER_MUSL_SPECS} DIRECTORY)
  list(APPEND archives ${musldir}/libc.a)
endif()
if(ADAGIFER_STATIC)
  # adagifer-check, and adagifer on glibc: glibc, libstdc++ and libgcc.
  foreach(name libc.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE archive OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND archives ${archive})
  endforeach()
endif()

set(sources)
find_program(DPKG_QUERY dpkg-query)
foreach(archive ${archives})
  file(REAL_PATH ${archive} archive)
  if(NOT DPKG_QUERY OR NOT EXISTS ${archive})
    message(FATAL_ERROR "The Debian package's Static-Built-Using needs dpkg-query and ${archive}")
  endif()
  execute_process(COMMAND ${DPKG_QUERY} -S ${archive} OUTPUT_VARIABLE owner RESULT_VARIABLE failed)
  string(REGEX MATCH "^[^:,]+" package "${owner}")
  if(failed OR NOT package)
    message(FATAL_ERROR "No installed package holds ${archive}, which the static programs link")
  endif()
  execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})" ${package}
                  OUTPUT_VARIABLE source)
  # A cross compiler's libraries are repackaged from the sources of the
  # build machine's own (libc6-dev-arm64-cross from glibc, as libc6-dev
  # is), which its Built-Using names with their versions.
  if(package MATCHES "^(.+)-[a-z0-9]+-cross$")
    execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package}" ${CMAKE_MATCH_1}
                    OUTPUT_VARIABLE origin)
    execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Built-Using}" ${package}
                    OUTPUT_VARIABLE builtusing)
    string(REGEX MATCH "(^|, )${origin} \\(= [^)]+\\)" source "${builtusing}")
    string(REGEX REPLACE "^, " "" source "${source}")
    if(NOT origin OR NOT source)
      message(FATAL_ERROR "${package} names no source of ${CMAKE_MATCH_1}'s in its Built-Using")
    endif()
  endif()
  list(APPEND sources "${source}")
endforeach()
list(REMOVE_DUPLICATES sources)
list(JOIN sources ", " ADAGIFER_STATIC_BUILT_USING)
