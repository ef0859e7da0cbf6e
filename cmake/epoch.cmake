# SPDX-License-Identifier: ISC
# Read by cpack before it packs. The packages' files take the time of the
# sources' last commit, so that two builds of one commit are the same
# bytes, or of the release's noon where the sources are no checkout (an
# unpacked archive); SOURCE_DATE_EPOCH, where it is set and not empty,
# names the time instead.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C ${CPACK_ADAGIFER_SOURCE} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ADAGIFER_RELEASE_EPOCH})
  endif()
endif()
