# SPDX-License-Identifier: ISC
# The Arch package's sources: the archive of the checkout's last commit,
# adagifer-VERSION.tar.gz with its files under adagifer-VERSION/, and the
# PKGBUILD configured with its version, maintainer and the archive's
# SHA-256, both written into OUT, where no archive of another version is
# left. cmake -P, given SOURCE (the checkout), OUT, PKGBUILD (the
# template), ADAGIFER_ARCHVERSION (the version in pacman's form),
# ADAGIFER_MAINTAINER and ADAGIFER_URL.
# The archive holds the last commit alone: sources that are no checkout
# of their own, tracked files changed since the commit, or a commit of
# another version than the one configured are refused, so that the
# package's name says what it holds.
# git refuses a checkout that another user owns unless told to trust it,
# as when root builds in a user's tree, and writes nothing into it here.
set(git git --no-optional-locks -c safe.directory=* -C ${SOURCE})
execute_process(COMMAND ${git} rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(NOT failed)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE}" source)
endif()
if(failed OR NOT top STREQUAL source)
  message(FATAL_ERROR "pkgbuild archives the last commit of a git checkout of adagifer: "
                      "${SOURCE} is none")
endif()
execute_process(COMMAND ${git} diff --name-only HEAD --
                OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
if(changed)
  string(REPLACE "\n" ", " changed "${changed}")
  message(FATAL_ERROR "pkgbuild archives the last commit, and these files differ from it: "
                      "${changed}; commit them first")
endif()
# The commit's version, as its CMakeLists.txt and CHANGELOG.md give it.
set(version ${ADAGIFER_ARCHVERSION})
execute_process(COMMAND ${git} show HEAD:CMakeLists.txt OUTPUT_VARIABLE committed
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "project\\(adagifer VERSION ([0-9.]+)" found "${committed}")
set(release ${CMAKE_MATCH_1})
execute_process(COMMAND ${git} show HEAD:CHANGELOG.md OUTPUT_VARIABLE changelog ERROR_QUIET)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/version.cmake)
unreleased(pending "${changelog}")
versionforms("${release}" ${pending})
if(NOT ADAGIFER_ARCHVERSION STREQUAL version)
  message(FATAL_ERROR "pkgbuild: the last commit is of version ${ADAGIFER_ARCHVERSION}, the build "
                      "of ${version}; configure the build again")
endif()

file(MAKE_DIRECTORY ${OUT})
file(GLOB stale ${OUT}/adagifer-*.tar.gz)
set(archive ${OUT}/adagifer-${version}.tar.gz)
list(REMOVE_ITEM stale ${archive})
if(stale)
  file(REMOVE ${stale})
endif()
# Written under another name first: a failed archive leaves none.
execute_process(COMMAND ${git} archive --format=tar.gz --prefix=adagifer-${version}/ -o ${archive}.part HEAD
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${archive}.part)
  message(FATAL_ERROR "pkgbuild: git archive failed")
endif()
file(RENAME ${archive}.part ${archive})
file(SHA256 ${archive} ADAGIFER_ARCHIVE_SHA256)
configure_file(${PKGBUILD} ${OUT}/PKGBUILD @ONLY)
