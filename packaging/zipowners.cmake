# SPDX-License-Identifier: ISC
# Run by cpack on each package it has made. A ZIP's entries carry the
# uid and gid of whoever packed it, in the extra field 0x7875 (version 1,
# then a 4-byte uid and a 4-byte gid, each after its size); each is made
# 0 here, root's, as the .deb and the RPM have them. The entries are
# found through the central directory, which the archive's last 22 bytes
# (an end record without a comment) locate, and each one's local header
# through the offset the directory gives.

# The little-endian number of size bytes at byte at of the hex text hex.
function(number out hex at size)
  set(digits "")
  foreach(i RANGE 1 ${size})
    math(EXPR pos "(${at} + ${size} - ${i}) * 2")
    string(SUBSTRING "${hex}" ${pos} 2 byte)
    string(APPEND digits ${byte})
  endforeach()
  math(EXPR value "0x${digits}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The offsets of the uids and gids in the extra field of length size at
# byte at, appended to the list out.
function(owners out hex at size)
  set(found ${${out}})
  math(EXPR at "${at}")
  math(EXPR end "${at} + ${size}")
  while(at LESS end)
    number(tag "${hex}" ${at} 2)
    number(length "${hex}" ${at}+2 2)
    math(EXPR pos "(${at} + 4) * 2")
    string(SUBSTRING "${hex}" ${pos} 22 body)
    if(tag EQUAL 0x7875 AND length EQUAL 11 AND body MATCHES "^0104........04")
      math(EXPR uid "${at} + 6")
      math(EXPR gid "${at} + 11")
      list(APPEND found ${uid} ${gid})
    endif()
    math(EXPR at "${at} + 4 + ${length}")
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  file(READ "${package}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR record "${length} / 2 - 22")
  number(entries "${hex}" ${record}+10 2)
  number(at "${hex}" ${record}+16 4)
  set(patches)
  while(entries GREATER 0)
    math(EXPR entries "${entries} - 1")
    number(namesize "${hex}" ${at}+28 2)
    number(extrasize "${hex}" ${at}+30 2)
    number(commentsize "${hex}" ${at}+32 2)
    number(local "${hex}" ${at}+42 4)
    owners(patches "${hex}" "${at} + 46 + ${namesize}" ${extrasize})
    number(localname "${hex}" ${local}+26 2)
    number(localextra "${hex}" ${local}+28 2)
    owners(patches "${hex}" "${local} + 30 + ${localname}" ${localextra})
    math(EXPR at "${at} + 46 + ${namesize} + ${extrasize} + ${commentsize}")
  endwhile()
  foreach(patch ${patches})
    execute_process(COMMAND dd if=/dev/zero "of=${package}" bs=1 seek=${patch} count=4
                    conv=notrunc status=none COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endforeach()
