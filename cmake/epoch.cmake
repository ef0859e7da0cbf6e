# SPDX-License-Identifier: ISC
# The packages' dates. The build includes it for the date arithmetic;
# cpack reads it again before it packs (CPACK_PROJECT_CONFIG_FILE), and
# then the packages' files take the time of the sources' last commit, so
# that two builds of one commit are the same bytes, or of the release's
# noon where the sources are no checkout (an unpacked archive);
# SOURCE_DATE_EPOCH, where it is set and not empty, names the time instead.
# git looks for a repository in the folders above as well: one found
# there, whose top is not the sources' own, is another project's; and it
# refuses a checkout that another user owns, as root's cpack in a user's
# build, unless told to trust it: whoever packs the sources has run their
# build already. A ZIP's DOS date and time are local time: the packages'
# are UTC's, wherever they are built.

# Stops configure unless iso is a day of the calendar written YYYY-MM-DD,
# saying that what (where it is written) is not.
function(checkdate iso what)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "${what}: ${iso} is not a date written YYYY-MM-DD")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  set(lengths 31 28 31 30 31 30 31 31 30 31 30 31)
  if(month GREATER_EQUAL 1 AND month LESS_EQUAL 12)
    math(EXPR at "${month} - 1")
    list(GET lengths ${at} length)
    math(EXPR by4 "${year} % 4")
    math(EXPR by100 "${year} % 100")
    math(EXPR by400 "${year} % 400")
    if(month EQUAL 2 AND (by400 EQUAL 0 OR (by4 EQUAL 0 AND NOT by100 EQUAL 0)))
      set(length 29)
    endif()
  else()
    set(length 0)
  endif()
  if(day LESS 1 OR day GREATER length)
    message(FATAL_ERROR "${what}: ${iso} is no day of the calendar")
  endif()
endfunction()

# Seconds from 1970-01-01 to noon UTC of the ISO date iso: the days are
# counted in eras of 400 years from a March 1st, so that a leap day ends
# its year.
function(noonepoch out iso)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" iso "${iso}")
  math(EXPR month "${CMAKE_MATCH_2} + 0")
  math(EXPR day "${CMAKE_MATCH_3} + 0")
  set(year ${CMAKE_MATCH_1})
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy} - 719468")
  math(EXPR seconds "${days} * 86400 + 43200")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

get_property(role GLOBAL PROPERTY CMAKE_ROLE)
if(role STREQUAL CPACK AND "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(git git -c safe.directory=* -C ${CPACK_ADAGIFER_SOURCE})
  execute_process(COMMAND ${git} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  set(epoch)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${CPACK_ADAGIFER_SOURCE}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${git} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ADAGIFER_RELEASE_EPOCH})
  endif()
endif()
if(role STREQUAL CPACK)
  set(ENV{TZ} UTC0)
endif()
