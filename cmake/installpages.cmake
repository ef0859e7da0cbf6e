# SPDX-License-Identifier: ISC
# A plain install's manual pages, run as the install runs: configured for
# the prefix it is given (cmake --install --prefix), into the build's
# man/installed/, and installed from there (file(INSTALL) puts DESTDIR in
# front). Given ADAGIFER_SOURCE, ADAGIFER_MAN (the build's man/),
# ADAGIFER_BINDIR, ADAGIFER_MANDIR, ADAGIFER_DOCDIR, ADAGIFER_VERSION and
# ADAGIFER_DATE.
foreach(dir BINDIR MANDIR DOCDIR)
  if(NOT IS_ABSOLUTE "${ADAGIFER_${dir}}")
    set(ADAGIFER_${dir} "${CMAKE_INSTALL_PREFIX}/${ADAGIFER_${dir}}")
  endif()
endforeach()
# A relative prefix is the folder of that name in the one the install
# runs in, which is this script's current folder: the pages name it whole.
get_filename_component(ADAGIFER_BINDIR "${ADAGIFER_BINDIR}" ABSOLUTE)
include(${ADAGIFER_SOURCE}/cmake/manpages.cmake)
manpages(${ADAGIFER_SOURCE} ${ADAGIFER_MAN}/installed "${ADAGIFER_BINDIR}/adagifer" "" "${ADAGIFER_DOCDIR}" "")
file(INSTALL ${ADAGIFER_MAN}/installed/adagifer.6 ${ADAGIFER_MAN}/installed/adagifer-check.6
     DESTINATION "${ADAGIFER_MANDIR}/man6")
