# SPDX-License-Identifier: ISC
# The manual pages name the files of each layout: the one the program
# reads beside itself and, in a package, the collection it links to.
# Included by the build, and by the install of a plain build, whose pages
# name the prefix the install is given.

# The pages of man/ in source, configured into the folder out for the
# program at program and, in a package, the collection at collection;
# PROJECT_VERSION and ADAGIFER_DATE name the release.
function(manpages source out program collection)
  set(ADAGIFER_MAN_PROGRAM ${program})
  set(ADAGIFER_MAN_DATAFILE ${program}.DAT)
  if(collection)
    set(ADAGIFER_MAN_COLLECTION "a link to\n.IR ${collection} ,\nshipped with the package.")
  else()
    set(ADAGIFER_MAN_COLLECTION "installed from source beside it.")
  endif()
  foreach(page adagifer.6 adagifer-check.6)
    configure_file(${source}/man/${page} ${out}/${page} @ONLY)
  endforeach()
endfunction()
