# SPDX-License-Identifier: ISC
# Run by cpack on each package it has made. A .deb is an ar archive whose
# members' headers carry the modes of the files cpack packed into it,
# which it wrote under the builder's umask: each header's mode is made
# 100644 here, as a umask of 022 gives. A header is 60 bytes (name 16,
# time 12, owner 6, group 6, mode 8, size 10, end 2) after the archive's
# 8-byte magic; each member's data is padded to an even length.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode "${CPACK_TOPLEVEL_DIRECTORY}/armode")
  file(WRITE "${mode}" "100644  ")
  file(SIZE "${package}" length)
  set(header 8)
  while(header LESS length)
    math(EXPR at "${header} + 48")
    file(READ "${package}" size OFFSET ${at} LIMIT 10)
    math(EXPR at "${header} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${at} conv=notrunc status=none
                    INPUT_FILE "${mode}" COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${size}" size)
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
