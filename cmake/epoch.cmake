# SPDX-License-Identifier: ISC
# Read by cpack before it packs. The packages' files take the time of the
# sources' last commit, so that two builds of one commit are the same
# bytes, or of the release's noon where the sources are no checkout (an
# unpacked archive); SOURCE_DATE_EPOCH, where it is set and not empty,
# names the time instead. git looks for a repository in the folders
# above as well: one found there, whose top is not the sources' own, is
# another project's.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C ${CPACK_ADAGIFER_SOURCE} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  set(epoch)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${CPACK_ADAGIFER_SOURCE}" source)
    if(top STREQUAL source)
      execute_process(COMMAND git -C ${CPACK_ADAGIFER_SOURCE} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ADAGIFER_RELEASE_EPOCH})
  endif()
endif()
# A ZIP's DOS date and time are local time: the packages' are UTC's,
# wherever they are built.
set(ENV{TZ} UTC0)
